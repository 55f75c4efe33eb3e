// The views answer large lists from what they derived from the list once (item_list_index).
// These cases run them over a generated list full of awkward data (repeated ids, missing fields,
// equal keys) and compare with the steps written out plainly, item by item.
#include "core/catalog/genre_text.h"
#include "core/catalog/home_feed.h"
#include "core/catalog/item_list_index.h"
#include "core/catalog/visible_items.h"
#include "core/util/json_helpers.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"

#include "catalog_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Qt::Literals::StringLiterals;
using catalog_test::ids;
using catalog_test::item;

namespace {

// Builds count movies from one seeded std::mt19937, so each seed gives the same list on every run.
// Every field is drawn through below in a fixed order, so adding or moving one draw changes every
// later item for that seed.
QList<MediaItem> awkwardList(int count, unsigned seed)
{
    static const char16_t *genres[] = {u"Drama",          u"Drama / Crime", u"Acción, Aventura",     u"TV",
                                       u"comedia; drama", u" Terror ",      u"Ciencia Ficción|Drama"};
    static const char16_t *words[] = {u"Acción", u"noche",  u"Canal", u"ACCION",
                                      u"niños",  u"Fútbol", u"canal"};
    std::mt19937 rng(seed);
    // Gives a value in 0..n-1 from the next draw. n must be above zero; below(count) is only
    // reached inside the loop, where count is at least 1.
    const auto below = [&](int n) { return int(rng() % unsigned(n)); };
    QList<MediaItem> items;
    for (int i = 0; i < count; ++i) {
        MediaItemFields f;
        // About one item in 20 takes the id of a random position in 0..count-1 instead of its own,
        // so a repeated id can stand before or after its twin.
        f.id = u"m-%1"_s.arg(below(20) == 0 ? below(count) : i); // some ids repeat
        // One in four stream ids is "s<i>", which is no number, and one in four is a number under
        // 50, so those repeat often. The other half are i*7 % 1000, which are distinct up to 1000
        // items and appear four times each at 4000.
        switch (below(4)) {
        case 0:
            f.streamID = u"s%1"_s.arg(i);
            break;
        case 1:
            f.streamID = QString::number(below(50)); // equal numbers
            break;
        default:
            f.streamID = QString::number(i * 7 % 1000);
        }
        f.name = QString::fromUtf16(words[below(7)]) + u' ' + QString::fromUtf16(words[below(7)]) + u' ' +
                 QString::number(below(100));
        f.kind = MediaKind::movie;
        // Each optional field is set only when its draw is nonzero: a logo for about four items in
        // five, a category (0..19) for five in six, a rating for two in three, a genre for three
        // in four and an added time for one in two.
        if (below(5))
            f.logo = Uri::parse(u"http://img.example.com/%1.jpg"_s.arg(i));
        if (below(6))
            f.categoryID = QString::number(below(20));
        if (below(3))
            f.rating = below(8) == 0 ? -1.0 : below(20) / 2.0;
        if (below(4))
            f.genre = QString::fromUtf16(genres[below(7)]);
        if (below(2))
            f.addedAt = 1700000000.0 + below(40) * 1000.0; // equal times
        items.append(MediaItem(std::move(f)));
    }
    return items;
}

// ---- the steps, written out -----------------------------------------------------------------

VisibleResult plainFilter(const QList<MediaItem> &items, const QString &category, const QStringList *folded,
                          const std::optional<QString> &genre, const QSet<QString> &genreCategories,
                          const visible_items::BlockTest &blocked, const visible_items::GenreLookup &lookup,
                          const QString &search)
{
    // An empty or all-blank search folds to an empty needle, which lets every item through at the
    // search step.
    const QString needle = natural_sort::foldText(text::trimmed(search));
    const std::optional<QString> key = genre ? std::optional(genre_text::foldGenre(*genre)) : std::nullopt;
    VisibleResult r;
    QSet<QString> passed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MediaItem &it = items[i];
        // "__todas__" passes every category; any other value needs an exact categoryID match, so
        // "no-such" must give an empty result.
        if (category != u"__todas__" && it.categoryID() != category)
            continue;
        // The lookup, when given, supplies extra genre names for the item's id; matchesGenre
        // decides from the item, the genre categories and the folded key.
        if (key &&
            !visible_items::matchesGenre(it, genreCategories, *key, lookup ? lookup(it.id()) : std::nullopt))
            continue;
        if (blocked && blocked(it))
            continue;
        // A folded list shorter than the items covers only its first entries. Later items fold
        // their own name here, which the half-length list in the cases exercises.
        const QString hay = folded && i < folded->size() ? (*folded)[i] : natural_sort::foldText(it.name());
        if (!needle.isEmpty() && !hay.contains(needle))
            continue;
        // The id check comes after every other test, so when the first copy of a repeated id is
        // filtered out, a later copy can still be counted and listed.
        if (passed.contains(it.id()))
            continue;
        passed.insert(it.id());
        // total counts every distinct passing id, while items stops growing at 900, which only the
        // 4000-item list can reach.
        ++r.total;
        if (r.items.size() < 900)
            r.items.append(it);
    }
    return r;
}

// Orders by added time, newest first, with a missing time counted as -1. Ties go to the stream id
// read as an integer, or to the item's position when it is not one, and stable_sort keeps list
// order for fully equal keys. Example: stream ids x, 1, y, -4 with no times give ties 0, 1, 2, -4
// and the order i2 i1 i0 i3.
QList<MediaItem> plainNewest(const QList<MediaItem> &items, qsizetype n)
{
    if (n <= 0 || items.isEmpty())
        return {};
    struct Keyed
    {
        double added;
        qint64 tie;
        MediaItem item;
    };
    std::vector<Keyed> keyed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto number = json_helpers::parseIntegerText(items[i].streamID(), false);
        keyed.push_back({items[i].addedAt().value_or(-1), number ? *number : i, items[i]});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.added != b.added ? a.added > b.added : a.tie > b.tie;
    });
    QList<MediaItem> out;
    // An n larger than the list returns every item.
    for (size_t i = 0; i < keyed.size() && qsizetype(i) < n; ++i)
        out.append(keyed[i].item);
    return out;
}

// Only items with a logo and an id not in excluded are candidates. With no weights, the answer is
// the candidates rated above 0, best first, cut to ten and never filled up. With weights, items
// whose genre words sum above 0 come first, ordered by score and then rating and cut to ten. The
// rest of the candidates then fill the list up to ten in rating order.
QList<MediaItem> plainSuggestions(const QList<MediaItem> &items, const QSet<QString> &excluded,
                                  const home_feed::GenreWeights &weights)
{
    QList<MediaItem> candidates;
    for (const MediaItem &it : items) {
        if (!excluded.contains(it.id()) && it.logo())
            candidates.append(it);
    }
    // A missing rating ranks as 0, below any positive rating and above -1.
    const auto rating = [](const MediaItem &it) { return it.rating().value_or(0); };
    const auto byRating = [&](const MediaItem &a, const MediaItem &b) { return rating(a) > rating(b); };
    if (weights.isEmpty()) {
        QList<MediaItem> rated;
        for (const MediaItem &it : candidates) {
            if (it.rating() && *it.rating() > 0)
                rated.append(it);
        }
        std::stable_sort(rated.begin(), rated.end(), byRating);
        return rated.mid(0, 10);
    }
    const auto score = [&](const MediaItem &it) {
        qint64 s = 0;
        for (const QString &w : genre_text::splitGenres(it.genre()))
            s += weights.value(w, 0);
        return s;
    };
    QList<MediaItem> kept;
    for (const MediaItem &it : candidates) {
        if (score(it) > 0)
            kept.append(it);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const MediaItem &a, const MediaItem &b) {
        return score(a) != score(b) ? score(a) > score(b) : rating(a) > rating(b);
    });
    kept = kept.mid(0, 10);
    // Sorting the candidates here, after kept was taken from them, gives the fill-up order; an
    // item equal to one already kept is skipped.
    std::stable_sort(candidates.begin(), candidates.end(), byRating);
    for (const MediaItem &it : candidates) {
        if (kept.size() >= 10)
            break;
        if (!kept.contains(it))
            kept.append(it);
    }
    return kept;
}

// ---- the comparisons ------------------------------------------------------------------------

class DerivedViews : public ::testing::TestWithParam<int>
{
protected:
    // The size doubles as the seed, so each instantiation gets its own fixed list, rebuilt for
    // every test.
    QList<MediaItem> items = awkwardList(GetParam(), unsigned(GetParam()));
};

TEST_P(DerivedViews, FilterVisibleMatchesTheSteps)
{
    QStringList folded;
    for (const MediaItem &it : items)
        folded.append(natural_sort::foldText(it.name()));
    // Half the folded names, so that items past the end of the list take the fallback path.
    const QStringList shortFolded = folded.mid(0, folded.size() / 2);
    // Gives the extra genre Comedia to ids ending in 3, such as m-3 or m-13.
    const auto lookup = [](const QString &id) -> std::optional<QStringList> {
        if (id.endsWith(u'3'))
            return QStringList{u"Comedia"_s};
        return std::nullopt;
    };
    const auto blocked = [](const MediaItem &it) { return it.name().contains(u"noche"); };
    // The rows cover: all categories with no other filter; a search with surrounding blanks; one
    // category with the short folded list; a genre matched through genre categories; a block test
    // with the lookup; all filters at once with a one-letter search; and a category no item has.
    const struct
    {
        QString category;
        const QStringList *folded;
        std::optional<QString> genre;
        QSet<QString> genreCategories;
        visible_items::BlockTest blocked;
        visible_items::GenreLookup lookup;
        QString search;
    } cases[] = {
        {u"__todas__"_s, nullptr, {}, {}, {}, {}, {}},
        {u"__todas__"_s, &folded, {}, {}, {}, {}, u" acción canal "_s},
        {u"7"_s, &shortFolded, {}, {}, {}, {}, u"canal"_s},
        {u"__todas__"_s, nullptr, u"drama"_s, {u"3"_s, u"4"_s}, {}, {}, {}},
        {u"__todas__"_s, &folded, u"Comedia"_s, {u"40"_s}, blocked, lookup, {}},
        {u"12"_s, &folded, u"ficcion"_s, {}, blocked, lookup, u"n"_s},
        {u"no-such"_s, nullptr, {}, {}, {}, {}, {}},
    };
    for (int round = 0; round < 2; ++round) { // the second round is answered from the kept index
        for (const auto &c : cases) {
            SCOPED_TRACE(c.category.toStdString() + " " + c.search.toStdString());
            // The folded list is handed over as a copy inside an optional; a null pointer becomes
            // nullopt, so the view folds the names itself.
            const VisibleResult got = visible_items::filterVisible(
                items, c.category, c.folded ? std::optional(*c.folded) : std::nullopt, c.genre,
                c.genreCategories, c.blocked, c.lookup, c.search);
            const VisibleResult want = plainFilter(items, c.category, c.folded, c.genre, c.genreCategories,
                                                   c.blocked, c.lookup, c.search);
            // Both the full count and the listed ids, in order, must agree.
            EXPECT_EQ(got.total, want.total);
            EXPECT_EQ(ids(got.items), ids(want.items));
        }
    }
}

TEST_P(DerivedViews, NewestMatchesTheSteps)
{
    // Sizes from 1 up to five past the end of the list; at the last size every item must come
    // back.
    for (const qsizetype n : {qsizetype(1), qsizetype(16), qsizetype(40), items.size() + 5}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(home_feed::newest(items, n), plainNewest(items, n));
    }
}

TEST_P(DerivedViews, SuggestionsMatchTheSteps)
{
    QSet<QString> excluded;
    // Every third item's id is excluded. Because ids repeat, this also removes other copies of
    // those ids wherever they sit.
    for (qsizetype i = 0; i < items.size(); i += 3)
        excluded.insert(items[i].id());
    // Empty weights take the rating path. western matches no generated genre, so only the fill-up
    // runs. The negative drama weight gives mixed genres such as "comedia; drama" a score of -1.
    const home_feed::GenreWeights cases[] = {
        {},
        {{u"drama"_s, 1}},
        {{u"terror"_s, 3}, {u"crime"_s, 2}, {u"aventura"_s, 2}},
        {{u"western"_s, 4}},
        {{u"drama"_s, -2}, {u"comedia"_s, 1}},
    };
    for (const auto &weights : cases) {
        SCOPED_TRACE(weights.size());
        EXPECT_EQ(home_feed::suggestions(items, excluded, weights),
                  plainSuggestions(items, excluded, weights));
        // The same weights again, with nothing excluded.
        EXPECT_EQ(home_feed::suggestions(items, {}, weights), plainSuggestions(items, {}, weights));
    }
}

// A short list is indexed afresh, a long one is kept: both must give the steps' answers.
INSTANTIATE_TEST_SUITE_P(Sizes, DerivedViews, ::testing::Values(40, 300, 4000));

} // namespace

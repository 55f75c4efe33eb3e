/*
 * Tests title search over catalogue items and the run filter it uses for long lists. find matches
 * a folded query against accent- and case-folded names and keeps only names holding every word.
 * Hits are ranked by where the query starts, then by shorter name, then by list order, and cut to
 * a limit while all are counted. Repeated ids count once and hidden ids are left out. The run
 * filter tests check that passing indices come back once each, in order, with any mark.
 */
#include "core/catalog/run_filter.h"
#include "core/catalog/title_search.h"

#include "core/util/natural_sort.h"

#include "catalog_items.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using catalog_test::item;

namespace {

// Ids are the kind's wire string plus the index, e.g. movie-0, movie-1, so each is distinct.
QList<MediaItem> titled(const QStringList &names, MediaKind kind = MediaKind::movie)
{
    QList<MediaItem> items;
    for (qsizetype i = 0; i < names.size(); ++i)
        items.append(
            item({.id = wireString(kind) + u'-' + QString::number(i), .name = names[i], .kind = kind}));
    return items;
}

// Folded names in list order, index for index with the items given to find.
QStringList foldedOf(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &i : items)
        out.append(natural_sort::foldText(i.name()));
    return out;
}

// Calls title_search::find with every name pre-folded and the query folded; most caps the hits (30
// by default) and hidden, when given, excludes ids.
title_search::Found find(const QList<MediaItem> &items, const QString &query, qsizetype most = 30,
                         const QSet<QString> *hidden = nullptr)
{
    const QStringList folded = foldedOf(items);
    return title_search::find(items, &folded, title_search::foldQuery(query), hidden, most);
}

// Reduces hits to name and rank pairs for plain comparison.
QList<std::pair<QString, int>> ranked(const title_search::Found &found)
{
    QList<std::pair<QString, int>> out;
    for (const auto &[item, rank] : found.hits)
        out.append({item.name(), rank});
    return out;
}

} // namespace

TEST(TitleSearch, NeedsEveryWordAndRanksByWhereTheQueryStarts)
{
    const QList<MediaItem> movies =
        titled({u"Casa de la playa"_s, u"Dentro de la casa"_s, u"La casa grande"_s, u"La Casa"_s,
                u"El jardín"_s, u"LA CÁSA de papel"_s});
    // Surrounding spaces fall away when the query is folded.
    const title_search::Found r = find(movies, u"  la casa "_s);
    const QList<std::pair<QString, int>> expected = {{u"La Casa"_s, 0},
                                                     {u"La casa grande"_s, 0},
                                                     {u"LA CÁSA de papel"_s, 0},
                                                     {u"Dentro de la casa"_s, 1},
                                                     {u"Casa de la playa"_s, 2}};
    // Here rank 0 begins with "la casa", 1 has it from a later word, 2 holds both words apart.
    // Within rank 0, lengths 7, 14 and 16 decide.
    EXPECT_EQ(ranked(r), expected) << "by rank, then the shorter name, accents and case folded";
    EXPECT_EQ(r.total, 5);

    // A lone letter, blanks only, a padded lone letter and a null string all find nothing, with a
    // total of 0.
    for (const QString &query : {u"l"_s, u"   "_s, u" a "_s, QString()}) {
        SCOPED_TRACE(query.toStdString());
        const title_search::Found none = find(movies, query);
        EXPECT_TRUE(none.hits.isEmpty());
        EXPECT_EQ(none.total, 0);
    }
}

TEST(TitleSearch, CutsTheHitsButCountsThemAll)
{
    QStringList names;
    for (int i = 0; i < 35; ++i)
        names.append(u"Serie número "_s + QString::number(i));
    // All 35 have rank 0. Names 0–9 are one character shorter than 10–34, so those ten lead and
    // the first thirty end at 29.
    const title_search::Found r = find(titled(names, MediaKind::series), u"serie"_s, 30);
    ASSERT_EQ(r.hits.size(), 30);
    EXPECT_EQ(r.total, 35);
    EXPECT_EQ(r.hits.first().first.name(), u"Serie número 0"_s);
    EXPECT_EQ(r.hits.last().first.name(), u"Serie número 29"_s)
        << "equal ranks and lengths keep the list's order";
}

// A repeated id is one title, found where it first stands; hidden ids are not found at all; names
// beyond the folded ones the caller knows fold themselves.
TEST(TitleSearch, EachIdOnceHiddenLeftOutUnknownNamesFolded)
{
    QList<MediaItem> items = titled({u"Noche A"_s, u"Noche B"_s, u"Noche C"_s});
    // Repeats movie-0's id, so it is the same title and is not found a second time.
    items.append(item({.id = u"movie-0"_s, .name = u"Noche A otra vez"_s, .kind = MediaKind::movie}));
    items.append(item({.id = u"movie-9"_s, .name = u"NÓCHE D"_s, .kind = MediaKind::movie}));
    // Folded names cover only the first three items; the last two must fold themselves.
    const QStringList known = foldedOf(items.mid(0, 3));
    const QSet<QString> hidden = {u"movie-1"_s};
    const title_search::Found r =
        title_search::find(items, &known, title_search::foldQuery(u"noche"_s), &hidden, 30);
    EXPECT_EQ(ranked(r),
              (QList<std::pair<QString, int>>{{u"Noche A"_s, 0}, {u"Noche C"_s, 0}, {u"NÓCHE D"_s, 0}}));
    EXPECT_EQ(r.total, 3);

    // No folded names, and a query passed already folded; the accented upper-case name still
    // matches.
    const title_search::Found unfolded = title_search::find(items, nullptr, u"noche d"_s, nullptr, 30);
    EXPECT_EQ(ranked(unfolded), (QList<std::pair<QString, int>>{{u"NÓCHE D"_s, 0}}));
}

// A long list is searched in runs on several threads: the hits keep the list's order, on either
// side of where one run ends and the next begins.
TEST(TitleSearch, ALongListKeepsTheListsOrder)
{
    QStringList names;
    // Hits at both ends of the list and on either side of 8192 and 16384.
    const QList<int> matching = {0, 8191, 8192, 16384, 19999};
    for (int i = 0; i < 20'000; ++i) {
        // Five zero-padded digits give every name the same length, so among equal ranks list order
        // alone decides.
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QChar(u'0'));
        names.append((matching.contains(i) ? u"Noche "_s : u"Película "_s) + number);
    }
    const title_search::Found r = find(titled(names), u"noche"_s);
    QStringList found;
    for (const auto &[item, rank] : r.hits)
        found.append(item.name());
    EXPECT_EQ(found, (QStringList{u"Noche 00000"_s, u"Noche 08191"_s, u"Noche 08192"_s, u"Noche 16384"_s,
                                  u"Noche 19999"_s}));
    EXPECT_EQ(r.total, 5);
}

// Whatever the list's length, what passes is taken once each, in order, with its mark; lists on
// either side of one run's length and runs that end with no hit are the places where it could go
// wrong.
TEST(RunFilter, TakesWhatPassesInOrderWithItsMark)
{
    constexpr qsizetype kRun = run_filter::kRun;
    for (const qsizetype count : {qsizetype(0), qsizetype(1), kRun - 1, kRun, kRun + 1, 3 * kRun + 5}) {
        SCOPED_TRACE(count);
        // Every seventh position, and the last of each run; none in the second run.
        const auto passes = [&](qsizetype i) {
            // Excludes all of the second run (i / kRun == 1) and marks each run's last index.
            return (i / kRun != 1) && (i % 7 == 0 || i % kRun == kRun - 1);
        };
        std::vector<qsizetype> expected;
        for (qsizetype i = 0; i < count; ++i) {
            if (passes(i))
                expected.push_back(i);
        }

        std::vector<qsizetype> taken;
        // bool predicate form: the callback gets each passing index.
        run_filter::forEachPassing(count, passes, [&](qsizetype i) { taken.push_back(i); });
        EXPECT_EQ(taken, expected);

        std::vector<std::pair<qsizetype, QString>> marked;
        // optional predicate form: only indices with a value reach the callback, with that value;
        // index times 2 ties each mark to its own index.
        run_filter::forEachPassing(
            count,
            [&](qsizetype i) {
                return passes(i) ? std::optional<QString>(QString::number(i * 2)) : std::nullopt;
            },
            [&](qsizetype i, const QString &mark) {
                marked.push_back({i, mark});
            });
        ASSERT_EQ(marked.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(marked[k].first, expected[k]);
            EXPECT_EQ(marked[k].second, QString::number(expected[k] * 2));
        }
    }
}

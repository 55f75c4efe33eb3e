/*
 * Tests filterVisible, which narrows a list of media items by category, genre, a block callback
 * and a folded search, and returns at most 900 matches in list order with a total that counts each
 * id once. A genre can match through the item's own genre, through a set of genre categories, or
 * through a film-database lookup. The Filter struct holds a default for every argument, so each
 * case sets only what it tests, and numbered builds long lists of "Canal N" items. The last tests
 * check matchesGenre on its own and that a copied list is never answered from its original's
 * index.
 */
#include "core/catalog/visible_items.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/item_list_index.h"
#include "core/util/natural_sort.h"

#include "catalog_items.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using catalog_test::ids;
using catalog_test::item;
using catalog_test::split;
using visible_items::filterVisible;

namespace {

// The category Filter defaults to; with it, Filter{} lets every item through the category test.
const QString kAll = u"__todas__"_s;

// filterVisible with only what a case sets.
struct Filter
{
    QString category = kAll;
    std::optional<QStringList> folded;
    std::optional<QString> genre;
    QSet<QString> genreCategories;
    visible_items::BlockTest blocked;
    visible_items::GenreLookup genresOf;
    QString search;

    // Designated initializers must follow the field order, so cases set fields in the same order
    // filterVisible takes its arguments.
    VisibleResult over(const QList<MediaItem> &items) const
    {
        return filterVisible(items, category, folded, genre, genreCategories, blocked, genresOf, search);
    }
};

// Ids run from live-0 to live-(count-1) and names from "Canal 0", so a search for "canal 19" hits
// every name whose number starts with 19.
QList<MediaItem> numbered(int count, const QString &name = u"Canal"_s)
{
    QList<MediaItem> items;
    for (int i = 0; i < count; ++i)
        items.append(item({.id = u"live-%1"_s.arg(i), .name = name + u' ' + QString::number(i)}));
    return items;
}

TEST(FilterVisible, HandsOverAtMost900ButCountsEveryMatch)
{
    const QList<MediaItem> items = numbered(2000);
    // All 2000 items match, but only the first 900 in list order are handed over: live-0 through
    // live-899.
    const VisibleResult r = Filter{}.over(items);
    EXPECT_EQ(r.total, 2000);
    ASSERT_EQ(r.items.size(), 900);
    EXPECT_EQ(r.items.front().id(), u"live-0");
    EXPECT_EQ(r.items.back().id(), u"live-899");

    // 1 + 10 + 100 = 111 matches, below the 900 cap, so every match is also handed over.
    const VisibleResult few = Filter{.search = u"canal 19"_s}.over(items); // 19, 190-199, 1900-1999
    EXPECT_EQ(few.total, 111);
    EXPECT_EQ(few.items.size(), 111);
}

TEST(FilterVisible, EachIdCountsOnceWhereItFirstPasses)
{
    const QList<MediaItem> items = {
        item({.id = u"a"_s, .name = u"Uno"_s, .categoryID = u"1"_s}),
        item({.id = u"b"_s, .name = u"Dos"_s, .categoryID = u"2"_s}),
        item({.id = u"a"_s, .name = u"Uno bis"_s, .categoryID = u"2"_s}),
        item({.id = u"a"_s, .name = u"Uno ter"_s, .categoryID = u"2"_s}),
    };
    // In category "2" the first "a" (category "1") fails, so "Uno bis" stands for "a" and "Uno
    // ter" is dropped as a repeat, which leaves a total of 2.
    const struct
    {
        QString category;
        QString search;
        QString names;
        qsizetype total;
    } cases[] = {
        {kAll, {}, u"Uno Dos"_s, 2},
        // The first "a" is in another category: the first one that passes stands for the id.
        {u"2"_s, {}, u"Dos Uno_bis"_s, 2},
        {kAll, u"ter"_s, u"Uno_ter"_s, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.category.toStdString() + " / " + c.search.toStdString());
        const VisibleResult r = Filter{.category = c.category, .search = c.search}.over(items);
        QStringList shown = catalog_test::names(r.items);
        // split breaks on spaces, so spaces in names become underscores before comparing.
        shown.replaceInStrings(u" "_s, u"_"_s);
        EXPECT_EQ(shown, split(c.names));
        EXPECT_EQ(r.total, c.total);
    }
}

// A long list is tested in runs on several threads: what passes keeps the list's order across
// the runs, a repeated id counts once where it first passes, and the count covers every run.
TEST(FilterVisible, ALongListKeepsItsOrderAcrossTheRuns)
{
    QList<MediaItem> items;
    for (int i = 0; i < 20'000; ++i) {
        // Every 4000th is a "Noche"; the one at 19000 repeats the id of the one at 4000.
        const bool night = i % 4000 == 0 || i == 19'000;
        // The item at 19000 reuses live-4000, so the search for "noche" finds 4000 only once and
        // the total is 5, not 6.
        const QString id = i == 19'000 ? u"live-4000"_s : u"live-%1"_s.arg(i);
        items.append(item({.id = id,
                           .name = (night ? u"Noche "_s : u"Canal "_s) + QString::number(i),
                           .categoryID = i % 2 ? u"impar"_s : u"par"_s}));
    }
    const VisibleResult nights = Filter{.search = u"noche"_s}.over(items);
    EXPECT_EQ(ids(nights.items),
              (QStringList{u"live-0"_s, u"live-4000"_s, u"live-8000"_s, u"live-12000"_s, u"live-16000"_s}));
    EXPECT_EQ(nights.total, 5);

    // Odd indices go to "impar": 10000 match, and the first 900 of them end at 1 + 2 × 899 = 1799.
    const VisibleResult odd = Filter{.category = u"impar"_s}.over(items);
    EXPECT_EQ(odd.total, 10'000);
    ASSERT_EQ(odd.items.size(), 900);
    EXPECT_EQ(odd.items.front().id(), u"live-1");
    EXPECT_EQ(odd.items.back().id(), u"live-1799");
}

TEST(FilterVisible, SearchIsFoldedAndUsesTheFoldedTitles)
{
    const QList<MediaItem> items = {
        item({.id = u"1"_s, .name = u"Acción total"_s}),
        item({.id = u"2"_s, .name = u"Drama"_s}),
        item({.id = u"3"_s, .name = u"ACCION final"_s}),
    };
    // With folded unset, every name is folded on the spot. When it is set, entry i stands for item
    // i, so "accion" at index 1 selects item 2 ("Drama").
    const struct
    {
        const char *label;
        std::optional<QStringList> folded;
        QString search;
        QString expected;
    } cases[] = {
        {"blanks filter nothing", std::nullopt, u" \t\u00A0"_s, u"1 2 3"_s},
        {"accents and case fold", std::nullopt, u"  accion "_s, u"1 3"_s},
        {"the needle folds too", std::nullopt, u"ACCIÓN"_s, u"1 3"_s},
        {"two words", std::nullopt, u"acción fin"_s, u"3"_s},
        {"a whole title", std::nullopt, u"drama"_s, u"2"_s},
        {"longer than every title", std::nullopt, u"acción total y más"_s, u""_s},
        {"first and last units alone are not enough", std::nullopt, u"axxion"_s, u""_s},
        // The controller's folded names are what is searched, position by position...
        {"folded titles", QStringList{u"x"_s, u"accion"_s, u"y"_s}, u"accion"_s, u"2"_s},
        // ...and names beyond their end are folded on the spot.
        {"short folded list", QStringList{u"x"_s}, u"accion"_s, u"3"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ids(Filter{.folded = c.folded, .search = c.search}.over(items).items), split(c.expected));
    }
}

TEST(FilterVisible, CategoryGenreBlockAndSearchTogether)
{
    const QList<MediaItem> items = {
        item({.id = u"1"_s, .name = u"Uno"_s, .categoryID = u"10"_s, .genre = u"Comedia"_s}),
        item({.id = u"2"_s, .name = u"Dos"_s, .categoryID = u"20"_s}),  // category "Comedias"
        item({.id = u"3"_s, .name = u"Tres"_s, .categoryID = u"10"_s}), // film database: comedy
        item({.id = u"4"_s, .name = u"Cuatro"_s, .categoryID = u"10"_s, .genre = u"Drama"_s}),
        item({.id = u"5"_s, .name = u"Cinco"_s, .genre = u"  COMEDIA romántica"_s}),
    };
    // Id 3 gets genres with stray spaces, id 4 an empty list, and every other id no answer, which
    // leaves the item's own genre and category to decide.
    const auto database = [](const QString &id) -> std::optional<QStringList> {
        if (id == u"3")
            return QStringList{u"Acción"_s, u" Comedia "_s};
        if (id == u"4")
            return QStringList{};
        return std::nullopt;
    };
    // Despite its name, this blocks both item 4 and item 5.
    const auto blockFour = [](const MediaItem &i) { return i.id() == u"4" || i.id() == u"5"; };
    // Category "20" counts as a comedy category, so item 2 matches without any genre of its own.
    const QSet<QString> comedyCategories{u"20"_s, u"99"_s};
    // The last case works out like this. The genre test lets through 1, 2 and 5, since no database
    // is given. Blocking removes 5, and "o" appears in both "Uno" and "Dos".
    const struct
    {
        const char *label;
        Filter filter;
        QString expected;
    } cases[] = {
        {"everything", {}, u"1 2 3 4 5"_s},
        {"one category", {.category = u"10"_s}, u"1 3 4"_s},
        {"a category no item has", {.category = u"77"_s}, u""_s},
        {"genre: own, category, film database",
         {.genre = u" comedia"_s, .genreCategories = comedyCategories, .genresOf = database},
         u"1 2 3 5"_s},
        {"genre without the film database",
         {.genre = u"Comedia"_s, .genreCategories = comedyCategories},
         u"1 2 5"_s},
        {"genre within a category",
         {.category = u"10"_s, .genre = u"comedia"_s, .genresOf = database},
         u"1 3"_s},
        {"blocked", {.blocked = blockFour}, u"1 2 3"_s},
        {"genre, blocked and search",
         {.genre = u"Comedia"_s, .genreCategories = comedyCategories, .blocked = blockFour, .search = u"o"_s},
         u"1 2"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const VisibleResult r = c.filter.over(items);
        EXPECT_EQ(ids(r.items), split(c.expected));
        // No id repeats here, so the total equals the number handed over.
        EXPECT_EQ(r.total, r.items.size());
    }
}

TEST(FilterVisible, CallbacksSeeOnlyWhatTheOtherTestsLetThrough)
{
    const QList<MediaItem> items = {
        item({.id = u"1"_s, .name = u"Uno"_s, .categoryID = u"10"_s}),
        item({.id = u"2"_s, .name = u"Dos"_s, .categoryID = u"20"_s}),
        item({.id = u"3"_s, .name = u"Tres"_s, .categoryID = u"10"_s, .genre = u"Drama"_s}),
        item({.id = u"4"_s, .name = u"Cuatro"_s, .categoryID = u"10"_s}),
    };
    QStringList asked;
    QStringList blockedAsked;
    // Category "10" passes items 1, 3 and 4, and the search "u" removes "Tres". Items 1 and 4 have
    // no own genre, so the database is asked about them, returns nothing, and they fail. Blocking
    // is therefore never asked.
    const Filter filter{
        .category = u"10"_s,
        .genre = u"drama"_s,
        .blocked =
            [&](const MediaItem &i) {
                blockedAsked.append(i.id());
                return false;
            },
        .genresOf =
            [&](const QString &id) {
                asked.append(id);
                return std::optional<QStringList>();
            },
        .search = u"u"_s,
    };
    EXPECT_EQ(ids(filter.over(items).items), QStringList());
    // The database is asked only for what the category and the search let through and the
    // item's own genre does not settle.
    EXPECT_EQ(asked, split(u"1 4"_s));
    EXPECT_TRUE(blockedAsked.isEmpty());

    asked.clear();
    // With search "tres" only item 3 reaches the genre test. Its own "Drama" settles it without
    // the database, and only then is the block callback asked.
    EXPECT_EQ(ids(Filter{filter.category, {}, filter.genre, {}, filter.blocked, filter.genresOf, u"tres"_s}
                      .over(items)
                      .items),
              split(u"3"_s));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(blockedAsked, split(u"3"_s));
}

TEST(MatchesGenre, ByCategoryOwnGenreOrFilmDatabase)
{
    const MediaItem inCategory = item({.id = u"1"_s, .categoryID = u"7"_s});
    const MediaItem withGenre = item({.id = u"2"_s, .genre = u"Ciencia Ficción, Aventura"_s});
    const MediaItem bare = item({.id = u"3"_s});
    const QSet<QString> categories{u"7"_s};
    // Folding trims the spaces, lowercases and drops accents; the key "ficcion" is then found
    // inside "Ciencia Ficción, Aventura".
    const QString key = genre_text::foldGenre(u"  Ficción "_s);
    EXPECT_EQ(key, u"ficcion");
    EXPECT_TRUE(visible_items::matchesGenre(inCategory, categories, key, std::nullopt));
    // With an empty category set, membership in category "7" no longer matches.
    EXPECT_FALSE(visible_items::matchesGenre(inCategory, {}, key, std::nullopt));
    EXPECT_TRUE(visible_items::matchesGenre(withGenre, {}, key, std::nullopt));
    EXPECT_FALSE(visible_items::matchesGenre(bare, categories, key, std::nullopt));
    // The bare item is not in category "7", so only the database list decides, and it must contain
    // the genre.
    EXPECT_FALSE(visible_items::matchesGenre(bare, categories, key, QStringList{u"Drama"_s}));
    EXPECT_TRUE(visible_items::matchesGenre(bare, categories, key, QStringList{u"Drama"_s, u"FICCIÓN"_s}));
}

// Large lists keep what is derived from them; a changed list must never be answered from the
// index of the list it was copied from.
TEST(FilterVisible, AChangedListIsNotAnsweredFromItsOriginal)
{
    QList<MediaItem> items = numbered(3000);
    EXPECT_EQ(Filter{.search = u"canal 2999"_s}.over(items).total, 1);
    EXPECT_EQ(Filter{}.over(items).total, 3000);

    QList<MediaItem> changed = items;
    // Index 5 now carries id live-2999 and a name that also matches the search. It is the first to
    // pass, so the copy at index 2999 counts as a repeat, and the plain total drops to 2999.
    changed[5] = item({.id = u"live-2999"_s, .name = u"Canal 2999 bis"_s, .categoryID = u"9"_s});
    EXPECT_EQ(Filter{.search = u"canal 2999"_s}.over(changed).total, 1); // one id
    EXPECT_EQ(ids(Filter{.search = u"canal 2999"_s}.over(changed).items), split(u"live-2999"_s));
    EXPECT_EQ(Filter{}.over(changed).total, 2999);
    EXPECT_EQ(Filter{.category = u"9"_s}.over(changed).total, 1);
    // The original list still has its own 3000 distinct ids.
    EXPECT_EQ(Filter{}.over(items).total, 3000);

    // Once only its index holds a list, the index goes.
    const qsizetype kept = ItemListIndex::keptCount();
    // Emptying changed releases the last list that held its data.
    changed = {};
    EXPECT_EQ(ItemListIndex::keptCount(), kept - 1);
}

} // namespace

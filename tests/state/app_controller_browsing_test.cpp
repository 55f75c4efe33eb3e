/*
 * Checks what the app controller shows while browsing: global and typed search, sections,
 * categories and genres, parental control, the user's lists, featured channels and search over
 * folded names. Each test builds a Harness, stores a playlist whose catalogue comes from
 * catalogueOf, runs start() and then drives the controller. Expectations are read back through
 * visible(), globalSearch(), libraries() and similar getters. The search tests rely on
 * setSection() emptying the typed search, which searchFor uses to start each search from a clean
 * state. ranked and categoryNames reduce results to plain lists so that whole results compare in
 * one EXPECT_EQ.
 */
#include "support/controller_harness.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace controller_harness;

namespace {

// One catalogue entry. Brace lists in the tests fill it by position (kind, name, category, group,
// genre), so an entry without a category lands in "c0" and has no group or genre.
struct Entry
{
    MediaKind kind;
    QString name;
    QString category = QStringLiteral("c0");
    std::optional<QString> group = std::nullopt;
    std::optional<QString> genre = std::nullopt;
};

// A catalogue of the entries, with ids "<kind>-<position>", and the named categories.
PlaylistContent catalogueOf(const QList<Entry> &entries, const QList<MediaCategory> &categories = {})
{
    // Items are grouped by kind but keep the order of the entries, and that order is the order the
    // tests expect in the grids.
    QHash<MediaKind, QList<MediaItem>> items;
    // The counter runs across all entries, not per kind. With a channel first and a film third,
    // the film's id is "movie-2", which is how the tests below name their blocked ids.
    int n = 0;
    for (const Entry &e : entries) {
        MediaItemFields f;
        f.kind = e.kind;
        f.streamID = QString::number(n++);
        // The id is the kind's wire string, a dash and the global position. A movie at position 5
        // gets "movie-5".
        f.id = wireString(e.kind) + u'-' + f.streamID;
        f.name = e.name;
        // A list's own address of the entry.
        f.directURL = Uri::parse(u"http://127.0.0.1:9/"_s + f.id);
        f.categoryID = e.category;
        f.groupTitle = e.group;
        f.genre = e.genre;
        items[e.kind].append(MediaItem(f));
    }
    PlaylistContent content;
    // Every kind is set, including kinds with no entries, so each kind gets a list and a category
    // list even when both are empty.
    for (const MediaKind kind : enumValues<MediaKind>()) {
        content.setItems(kind, items.value(kind));
        QList<MediaCategory> ofKind;
        // Categories are filtered by kind because category ids only have meaning within one kind.
        for (const MediaCategory &c : categories)
            if (c.kind == kind)
                ofKind.append(c);
        content.setCategories(kind, ofKind);
    }
    // Counts are rebuilt once, after every kind's items and categories are set.
    content.rebuildCounts();
    // A fixed instant, so every catalogue built here carries the same update time.
    content.setUpdatedAt(Instant::fromSeconds(4'000'000'000));
    return content;
}

MediaCategory category(const QString &id, const QString &name, MediaKind kind)
{
    MediaCategory c;
    c.id = id;
    c.name = name;
    c.kind = kind;
    return c;
}

// Keeps the order of the hits and pairs each name with its rank.
QList<std::pair<QString, int>> ranked(const QList<std::pair<MediaItem, int>> &hits)
{
    QList<std::pair<QString, int>> out;
    for (const auto &[item, rank] : hits)
        out.append({item.name(), rank});
    return out;
}

// Keeps the controller's order, so the tests below also check the order of the categories.
QStringList categoryNames(const QList<MediaCategory> &categories)
{
    QStringList out;
    for (const MediaCategory &c : categories)
        out.append(c.name);
    return out;
}

} // namespace

// The expected ranks show three levels. Rank 0 is a name that starts with the query, rank 1 is a
// name where the phrase appears later ("Dentro de la casa"), and rank 2 is a name that only holds
// every word ("Casa de la playa"). "El jardín" is left out because it lacks "casa".
TEST(AppControllerBrowsing, GlobalSearchNeedsEveryWordAndRanksByWhereTheQueryStarts)
{
    Harness h;
    QList<Entry> entries = {
        {MediaKind::movie, u"Casa de la playa"_s},  {MediaKind::movie, u"Dentro de la casa"_s},
        {MediaKind::movie, u"La casa grande"_s},    {MediaKind::movie, u"La Casa"_s},
        {MediaKind::movie, u"El jardín"_s},         {MediaKind::series, u"LA CÁSA de papel"_s},
        {MediaKind::live, u"La casa en directo"_s},
    };
    // 35 series match "serie", which is more than the result keeps. The list is capped at kMaxHits
    // while seriesTotal still counts all 35.
    for (int i = 0; i < 35; ++i)
        entries.append({MediaKind::series, u"Serie número "_s + QString::number(i)});
    h.store(u"Lista"_s, m3u({}), catalogueOf(entries));
    runTask(h.controller->start());

    // The padding around the query has to be trimmed for the prefix ranks above to hold.
    const GlobalSearchResult r = h.controller->globalSearch(u"  la casa "_s);
    const QList<std::pair<QString, int>> movies = {
        {u"La Casa"_s, 0}, {u"La casa grande"_s, 0}, {u"Dentro de la casa"_s, 1}, {u"Casa de la playa"_s, 2}};
    EXPECT_EQ(ranked(r.movies), movies);
    EXPECT_EQ(r.movieTotal, 4);
    EXPECT_EQ(ranked(r.series), (QList<std::pair<QString, int>>{{u"LA CÁSA de papel"_s, 0}}))
        << "accents and case are folded; live channels are not searched";

    const GlobalSearchResult many = h.controller->globalSearch(u"serie"_s);
    EXPECT_EQ(many.series.size(), GlobalSearchResult::kMaxHits);
    EXPECT_EQ(many.seriesTotal, 35);

    // A one-letter query, padded or not, and a blank one all find nothing and report zero totals.
    for (const QString &query : {u"l"_s, u"   "_s, u" a "_s}) {
        SCOPED_TRACE(query.toStdString());
        const GlobalSearchResult none = h.controller->globalSearch(query);
        EXPECT_TRUE(none.isEmpty());
        EXPECT_EQ(none.movieTotal + none.seriesTotal, 0);
    }
}

TEST(AppControllerBrowsing, TheTypedSearchAppliesOnceTypingPausesAndASectionChangeEmptiesIt)
{
    // The harness gets 20 ms, which is well under the 100 ms spins below, so each spin leaves time
    // for a pending search to apply.
    Harness h(20ms);
    h.store(u"Lista"_s, m3u({}),
            catalogueOf(
                {{MediaKind::movie, u"Alfa"_s}, {MediaKind::movie, u"Beta"_s}, {MediaKind::live, u"Uno"_s}}));
    runTask(h.controller->start());
    h.controller->setSection(AppSection::movies);
    EXPECT_EQ(names(h.controller->visible().items), (QStringList{u"Alfa"_s, u"Beta"_s}));

    // setSearch changes only the input at once. The applied text and the grid wait for the pause.
    h.controller->setSearch(u"al"_s);
    EXPECT_EQ(h.controller->searchInput(), u"al"_s);
    EXPECT_EQ(h.controller->searchApplied(), QString());
    EXPECT_EQ(h.controller->visible().items.size(), 2) << "the list waits for the typing to pause";
    spinFor(100ms);
    EXPECT_EQ(h.controller->searchApplied(), u"al"_s);
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Alfa"_s});

    // A section change empties the applied search, so the live section shows its only channel.
    h.controller->setSection(AppSection::live);
    EXPECT_EQ(h.controller->searchApplied(), QString());
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Uno"_s});

    // A search still pending when the section changes applies the emptied text.
    h.controller->setSearch(u"un"_s);
    // The section change lands before the pending search applies. Once the pause passes, the
    // applied text is the emptied input, so both films stay visible.
    h.controller->setSection(AppSection::movies);
    spinFor(100ms);
    EXPECT_EQ(h.controller->searchInput(), QString());
    EXPECT_EQ(h.controller->searchApplied(), QString());
    EXPECT_EQ(h.controller->visible().items.size(), 2);
}

TEST(AppControllerBrowsing, SectionsCategoriesAndGenresPickTheVisibleItems)
{
    Harness h;
    h.store(u"Lista"_s, m3u({}),
            catalogueOf(
                {
                    {MediaKind::movie, u"Miedo"_s, u"m1"_s},
                    {MediaKind::movie, u"Risa"_s, u"m2"_s, std::nullopt, u"Comedia"_s},
                    {MediaKind::movie, u"Llanto"_s, u"m3"_s, std::nullopt, u"Drama"_s},
                    {MediaKind::series, u"Serie"_s, u"s1"_s},
                },
                {category(u"m1"_s, u"TERROR clásico"_s, MediaKind::movie),
                 category(u"m2"_s, u"Comedias"_s, MediaKind::movie),
                 category(u"m3"_s, u"Dramas"_s, MediaKind::movie),
                 category(u"s1"_s, u"Series de terror"_s, MediaKind::series)}));
    runTask(h.controller->start());
    // The home section holds no grid and no category column.
    EXPECT_TRUE(h.controller->visible().items.isEmpty()) << "the home section lists nothing";
    EXPECT_TRUE(h.controller->currentCategories().isEmpty());

    // openCategory switches the section, and with it the media kind, and selects category "m2",
    // whose only film is "Risa".
    h.controller->openCategory(AppSection::movies, u"m2"_s);
    EXPECT_EQ(h.controller->mediaKind(), MediaKind::movie);
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Risa"_s});
    // The filter is trimmed and folded for case and accents, so " dráma " matches "Dramas" and no
    // other category name.
    h.controller->setCategoryFilter(u" dráma "_s);
    EXPECT_EQ(categoryNames(h.controller->filteredCategories()), QStringList{u"Dramas"_s});
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Risa"_s})
        << "the filter only narrows the column";

    // A genre takes the items of the categories named after it and those of that genre.
    h.controller->setSection(AppSection::home);
    // "Terror" matches the category "TERROR clásico" (m1), so "Miedo" is shown. The category
    // selection is reset to "__todas__" and the column filter is cleared.
    h.controller->browseGenre(u"Terror"_s, MediaKind::movie);
    EXPECT_EQ(h.controller->categoryId(), u"__todas__"_s);
    EXPECT_EQ(h.controller->categoryFilter(), QString());
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Miedo"_s});
    // "drama" matches the category "Dramas" and also the genre of "Llanto". The film is the same
    // either way, so it appears once.
    h.controller->browseGenre(u"drama"_s, MediaKind::movie);
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Llanto"_s});
    // Browsing a series genre moves the section to series. "Series de terror" holds the only
    // series.
    h.controller->browseGenre(u"terror"_s, MediaKind::series);
    EXPECT_EQ(h.controller->section(), AppSection::series);
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Serie"_s});
    // With the genre dropped, the series section lists every series in the catalogue, which here
    // is just one.
    h.controller->setGenre(std::nullopt);
    EXPECT_EQ(h.controller->visible().total, 1);
}

TEST(AppControllerBrowsing, ParentalControlHidesAdultAndBlockedItemsOnlyWithAPinAndTheLockClosed)
{
    // Positions fix the ids. The first channel (live-0) has an adult group title, "Essex" (live-1)
    // does not appear among the expected blocked ids, and the films take movie-2 to movie-5.
    // "Infantil" (movie-4) sits in category m2, which is blocked by id below.
    Harness h;
    h.store(u"Lista"_s, m3u({}),
            catalogueOf(
                {
                    {MediaKind::live, u"Canal uno"_s, u"c1"_s, u"Adultos +18"_s},
                    {MediaKind::live, u"Essex"_s, u"c1"_s},
                    {MediaKind::movie, u"Hot Rods"_s, u"m1"_s},
                    {MediaKind::movie, u"Tranquila"_s, u"m1"_s, std::nullopt, u"Erótico"_s},
                    {MediaKind::movie, u"Infantil"_s, u"m2"_s},
                    {MediaKind::movie, u"Otra"_s, u"m1"_s},
                },
                {category(u"m1"_s, u"Cine"_s, MediaKind::movie),
                 category(u"m2"_s, u"Bloqueada"_s, MediaKind::movie),
                 category(u"m3"_s, u"XXX"_s, MediaKind::movie)}));
    runTask(h.controller->start());
    // Settings are changed on a copy and pushed back whole through updateSettings.
    AppSettings s = h.controller->settings();
    s.parental.enabled = true;
    s.parental.blockedCategoryIds = {u"m2"_s};
    h.controller->updateSettings(s);

    // Enabled but without a PIN: nothing is blocked.
    EXPECT_EQ(h.controller->blockedCount(), 0);
    EXPECT_FALSE(h.controller->parentalActive());

    // Setting the PIN keeps parental control enabled and leaves the lock open for whoever set it.
    runTask(h.controller->setParentalPin(u"1234"_s));
    EXPECT_TRUE(h.controller->settings().parental.enabled);
    EXPECT_TRUE(h.controller->parentalUnlocked()) << "who set the PIN keeps the lock open";
    // Four ids are blocked. live-0 is blocked by its group title, movie-2 (Hot Rods) by its name,
    // movie-3 by its "Erótico" genre and movie-4 by its blocked category. Only "Otra" (movie-5)
    // stays free.
    EXPECT_EQ(h.controller->blockedIds(),
              (QSet<QString>{u"live-0"_s, u"movie-2"_s, u"movie-3"_s, u"movie-4"_s}));
    h.controller->setSection(AppSection::movies);
    // With the lock open all four films and all three film categories show, including "XXX", which
    // holds no items.
    EXPECT_EQ(h.controller->visible().total, 4) << "the lock is open";
    EXPECT_EQ(h.controller->currentCategories().size(), 3);

    h.controller->lockParental();
    EXPECT_TRUE(h.controller->parentalActive());
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Otra"_s});
    // With the lock closed, both "Bloqueada" (blocked by id) and "XXX" leave the category column.
    EXPECT_EQ(categoryNames(h.controller->currentCategories()), QStringList{u"Cine"_s});
    EXPECT_EQ(h.controller->blockedCount(), 4);
    EXPECT_TRUE(h.controller->globalSearch(u"hot"_s).isEmpty());
    // The first film in catalogue order is "Hot Rods", one of the blocked ones.
    EXPECT_TRUE(h.controller->isItemBlocked(h.controller->currentContent()->items(MediaKind::movie).at(0)));

    // Called with no argument, this leaves parental control disabled, which the next line checks.
    // Nothing is then blocked, even though the PIN is still set.
    h.controller->setParentalEnabled();
    EXPECT_FALSE(h.controller->settings().parental.enabled);
    EXPECT_FALSE(h.controller->parentalActive());
    EXPECT_EQ(h.controller->visible().total, 4);
    EXPECT_EQ(h.controller->blockedCount(), 0);

    // The PIN is set again and the lock closed, so that removing the PIN starts from an active
    // lock.
    runTask(h.controller->setParentalPin(u"1234"_s));
    h.controller->lockParental();
    ASSERT_TRUE(h.controller->parentalActive());
    runTask(h.controller->removeParentalPin());
    EXPECT_FALSE(h.data().hasParentalPin());
    EXPECT_FALSE(h.controller->parentalActive());
    EXPECT_EQ(h.controller->visible().total, 4);
    EXPECT_EQ(h.controller->blockedCount(), 0);
}

// Panel items carry their category's id and no group title: an adult-looking category takes its
// items with it, everywhere they are listed. Ids are per kind, so a film category that shares its
// id with an adult channel category keeps its films.
TEST(AppControllerBrowsing, ItemsOfAnAdultLookingCategoryAreBlockedWithIt)
{
    Harness h;
    const Playlist p = h.store(u"Panel"_s, m3u({}),
                               catalogueOf(
                                   {
                                       {MediaKind::movie, u"Noche de estreno"_s, u"7"_s},
                                       {MediaKind::movie, u"Noche tranquila"_s, u"8"_s},
                                       {MediaKind::live, u"Canal 24"_s, u"7"_s},
                                   },
                                   {category(u"7"_s, u"XXX Adultos"_s, MediaKind::movie),
                                    category(u"8"_s, u"Cine"_s, MediaKind::movie),
                                    category(u"7"_s, u"Noticias"_s, MediaKind::live)}));
    runTask(h.controller->start());
    runTask(h.controller->setParentalPin(u"1234"_s));
    h.controller->lockParental();

    // The live item shares category id "7" with the adult film category but sits in the live
    // category "Noticias", so only the film is blocked.
    EXPECT_EQ(h.controller->blockedIds(), QSet<QString>{u"movie-0"_s});
    h.controller->setSection(AppSection::movies);
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Noche tranquila"_s});
    EXPECT_EQ(ranked(h.controller->globalSearch(u"noche"_s).movies),
              (QList<std::pair<QString, int>>{{u"Noche tranquila"_s, 0}}));
    // The home feed's newest films apply the same block as the grids and the search.
    EXPECT_EQ(names(h.controller->homeFeed().newestMovies), QStringList{u"Noche tranquila"_s});
    h.controller->setSection(AppSection::live);
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Canal 24"_s});
}

// The shell and the settings page open the lock after a correct PIN: the grids, the categories
// and the home rows show the blocked items at once, and listeners hear of it; closing it again
// hides them the same way.
TEST(AppControllerBrowsing, OpeningAndClosingTheLockRecomputesAndNotifiesAtOnce)
{
    Harness h;
    h.store(u"Lista"_s, m3u({}),
            catalogueOf({{MediaKind::movie, u"Noche XXX"_s, u"m1"_s}, {MediaKind::movie, u"Otra"_s, u"m2"_s}},
                        {category(u"m1"_s, u"Adultos"_s, MediaKind::movie),
                         category(u"m2"_s, u"Cine"_s, MediaKind::movie)}));
    runTask(h.controller->start());
    runTask(h.controller->setParentalPin(u"1234"_s));
    h.controller->lockParental();
    h.controller->setSection(AppSection::movies);
    ASSERT_EQ(names(h.controller->visible().items), QStringList{u"Otra"_s});
    ASSERT_EQ(names(h.controller->homeFeed().newestMovies), QStringList{u"Otra"_s});

    // Each step gives the lock state to set and what the films grid and category column must then
    // show.
    struct Step
    {
        bool unlocked;
        QStringList visible;
        QStringList categories;
    };
    // The first step opens the lock that is closed above, and the second closes it again.
    const Step steps[] = {
        {true, {u"Noche XXX"_s, u"Otra"_s}, {u"Adultos"_s, u"Cine"_s}},
        {false, {u"Otra"_s}, {u"Cine"_s}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.unlocked);
        const int before = h.notifications;
        h.controller->setParentalUnlocked(step.unlocked);
        // Each change of the lock must notify listeners exactly once.
        EXPECT_EQ(h.notifications, before + 1);
        EXPECT_EQ(h.controller->parentalActive(), !step.unlocked);
        EXPECT_EQ(names(h.controller->visible().items), step.visible);
        EXPECT_EQ(categoryNames(h.controller->currentCategories()), step.categories);
        QStringList home = names(h.controller->homeFeed().newestMovies);
        // The home row is sorted first, so only which films it holds is compared with the grid.
        home.sort();
        EXPECT_EQ(home, step.visible);
    }
    const int before = h.notifications;
    // The lock is already closed after the last step, so this call changes nothing.
    h.controller->setParentalUnlocked(false);
    EXPECT_EQ(h.notifications, before) << "no change, no notification";
}

// The user's lists (and the counts the shell shows beside them) leave out the blocked items while
// the lock is closed, and take them back as soon as it opens.
TEST(AppControllerBrowsing, TheLibraryListsLeaveOutBlockedItemsWhileTheLockIsClosed)
{
    Harness h;
    const Playlist p = h.store(u"Lista"_s, m3u({}),
                               catalogueOf({{MediaKind::movie, u"Noche XXX"_s},
                                            {MediaKind::movie, u"Otra"_s},
                                            {MediaKind::series, u"Serie XXX"_s},
                                            {MediaKind::series, u"Serie"_s}}));
    runTask(h.controller->start());
    // Each of the four items is put in every list: favourites, watched, watch-later and progress.
    for (const QString &id : {u"movie-0"_s, u"movie-1"_s, u"series-2"_s, u"series-3"_s}) {
        h.data().toggleFavorite(p.id, id);
        // Watching takes a title off the watch-later list: it goes there afterwards.
        h.data().setWatched(true, p.id, id);
        h.data().toggleWatchLater(p.id, id);
        h.data().recordProgress(
            PlaybackRequest{.url = *Uri::parse(u"http://127.0.0.1:9/"_s + id),
                            .title = id,
                            .kind = id.startsWith(u"movie") ? MediaKind::movie : MediaKind::series,
                            .playlistID = p.id,
                            .itemID = id},
            600, 3000);
        // Moving the clock 60 s between items gives each item's records a distinct time.
        h.clock.advance(60s);
    }
    // The PIN is set with the lock left open. The first step closes it.
    runTask(h.controller->setParentalPin(u"1234"_s));

    struct Step
    {
        bool unlocked;
        QStringList movies;
        QStringList series;
    };
    const Step steps[] = {
        {false, {u"Otra"_s}, {u"Serie"_s}},
        {true, {u"Noche XXX"_s, u"Otra"_s}, {u"Serie"_s, u"Serie XXX"_s}},
        {false, {u"Otra"_s}, {u"Serie"_s}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.unlocked);
        // Opening goes through setParentalUnlocked and closing through lockParental, so both paths
        // are checked on the lists.
        if (step.unlocked)
            h.controller->setParentalUnlocked(true);
        else
            h.controller->lockParental();
        const ResolvedLibraries &libraries = h.controller->libraries();
        const auto sorted = [](const QList<MediaItem> &items) {
            QStringList out = names(items);
            out.sort();
            return out;
        };
        // Favourites, watch-later and continue-watching mix films and series, so they are compared
        // sorted against the union of the two kinds.
        QStringList all = step.movies + step.series;
        all.sort();
        EXPECT_EQ(sorted(libraries.favorites), all);
        EXPECT_EQ(sorted(libraries.watchLater), all);
        EXPECT_EQ(sorted(libraries.continueWatching), all);
        EXPECT_EQ(names(libraries.seenMovies), step.movies);
        EXPECT_EQ(names(libraries.seenSeries), step.series);
    }
}

// A secure store that cannot be read keeps parental control closed: the PIN may be there.
TEST(AppControllerBrowsing, AnUnreadablePinKeepsBlockedItemsHidden)
{
    Harness h;
    h.store(u"Lista"_s, m3u({}),
            catalogueOf({{MediaKind::movie, u"XXX Noche"_s, u"m1"_s}, {MediaKind::movie, u"Otra"_s, u"m1"_s}},
                        {category(u"m1"_s, u"Cine"_s, MediaKind::movie)}));
    // Parental control is enabled before any PIN exists, through the settings alone.
    AppSettings s = h.controller->settings();
    s.parental.enabled = true;
    h.controller->updateSettings(s);
    // The PIN is written straight to the secret backend, and then every read from it is made to
    // fail.
    runTask(h.secretBackend->write(u"palimor.parental-pin"_s, u"1234"_s));
    h.secretBackend->setReadsFailing(true);
    // Flushing and reloading makes the stored data read the PIN again, and that read now fails.
    runTask(h.data().flush());
    runTask(h.data().load()); // as at a start with the keyring locked
    runTask(h.controller->start());

    // When the PIN cannot be read, parental control counts as active. "XXX Noche" is then hidden
    // and counted as the one blocked item.
    EXPECT_TRUE(h.controller->parentalPinUnreadable());
    EXPECT_TRUE(h.controller->parentalActive());
    h.controller->setSection(AppSection::movies);
    EXPECT_EQ(names(h.controller->visible().items), QStringList{u"Otra"_s});
    EXPECT_EQ(h.controller->blockedCount(), 1);
}

TEST(AppControllerBrowsing, FeaturedChannelsAreTheFavouriteChannelsOrElseTheCatalogues)
{
    Harness h;
    QList<Entry> entries;
    for (int i = 0; i < 20; ++i)
        entries.append({MediaKind::live, u"Canal "_s + QString::number(i)});
    entries.append({MediaKind::movie, u"Película"_s});
    const Playlist p = h.store(u"Lista"_s, m3u({}), catalogueOf(entries));
    runTask(h.controller->start());

    const QList<MediaItem> featured = h.controller->featuredChannels();
    // Twenty channels and no favourites give 14 featured channels, taken from the start of the
    // catalogue.
    ASSERT_EQ(featured.size(), 14);
    EXPECT_EQ(featured.first().name(), u"Canal 0"_s);

    // "movie-20" is the film, at position 20 after the twenty channels. A favourite film does not
    // count as a favourite channel, so only "Canal 7" is featured.
    h.data().toggleFavorite(p.id, u"movie-20"_s);
    h.data().toggleFavorite(p.id, u"live-7"_s);
    EXPECT_EQ(names(h.controller->featuredChannels()), QStringList{u"Canal 7"_s});
}

TEST(AppControllerBrowsing, FeaturedChannelsLeaveOutBlockedOnesWhileTheLockIsClosed)
{
    Harness h;
    const Playlist p = h.store(u"Lista"_s, m3u({}),
                               catalogueOf({{MediaKind::live, u"XXX Canal"_s},
                                            {MediaKind::live, u"Noticias"_s},
                                            {MediaKind::live, u"Hot Club"_s},
                                            {MediaKind::live, u"Deportes"_s}}));
    runTask(h.controller->start());
    runTask(h.controller->setParentalPin(u"1234"_s));
    // With the lock open, all four channels are featured, including "XXX Canal" and "Hot Club".
    EXPECT_EQ(h.controller->featuredChannels().size(), 4) << "the lock is open";

    h.controller->lockParental();
    EXPECT_EQ(names(h.controller->featuredChannels()), (QStringList{u"Noticias"_s, u"Deportes"_s}));
    // Blocked favourites count as none ...
    h.data().toggleFavorite(p.id, u"live-0"_s);
    EXPECT_EQ(names(h.controller->featuredChannels()), (QStringList{u"Noticias"_s, u"Deportes"_s}));
    // ... and are left out beside the others.
    h.data().toggleFavorite(p.id, u"live-3"_s);
    EXPECT_EQ(names(h.controller->featuredChannels()), QStringList{u"Deportes"_s});
}

namespace {

// A long catalogue (its lists are kept with an index) in which `marked` names hold "Ñandú".
PlaylistContent longCatalogue(const QString &marked, int each = 1500)
{
    QList<Entry> entries;
    // Each kind gets `each` entries, so positions, and therefore ids, of films start at `each` and
    // series at twice that.
    for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
        for (int i = 0; i < each; ++i) {
            // A name is marked when i % 250 == 7, which gives i = 7, 257, 507, 757, 1007 and 1257.
            // That makes six marked names for each kind, both for 1500 and for 1300 entries.
            const QString name =
                i % 250 == 7 ? marked + u' ' + QString::number(i) : u"Título "_s + QString::number(i);
            entries.append({kind, name});
        }
    }
    return catalogueOf(entries);
}

// Holds the result of one query both in the films section and in the home's global search. The
// defaulted == lets two runs be compared whole.
struct Searched
{
    QStringList section; // the films' section searched
    QStringList movies;  // the home's search
    QStringList series;
    bool operator==(const Searched &) const = default;
};

Searched searchFor(Harness &h, const QString &query)
{
    // The section is set before the search because a section change would empty it.
    h.controller->setSection(AppSection::movies);
    h.controller->setSearch(query);
    // The section list is read only once the typed text has been applied.
    EXPECT_TRUE(test_support::waitUntil([&] { return h.controller->searchApplied() == query; }));
    Searched s{names(h.controller->visible().items), {}, {}};
    const GlobalSearchResult found = h.controller->globalSearch(query);
    for (const auto &[item, rank] : found.movies)
        s.movies.append(item.name());
    for (const auto &[item, rank] : found.series)
        s.series.append(item.name());
    // Returning home empties the typed search, so the next call starts clean.
    h.controller->setSection(AppSection::home);
    return s;
}

} // namespace

// A stored catalogue is shown before its names are folded for searching: the searches issued
// meanwhile fold them themselves and find what they find once the folded names are there.
TEST(AppControllerBrowsing, SearchesFindTheSameBeforeAndAfterTheFirstScreenLetsTheNamesBeFolded)
{
    // With 1 ms given to the harness, the typed searches apply almost at once.
    Harness h(1ms);
    const PlaylistContent stored = longCatalogue(u"La Noche del Ñandú"_s);
    h.store(u"Lista"_s, m3u({}), stored);
    runTask(h.controller->start());
    ASSERT_NE(h.controller->currentContent(), nullptr);
    // Right after start() no folded names exist yet for the films. Folding waits for
    // firstScreenShown().
    EXPECT_FALSE(h.controller->foldedTitles().contains(u"movie"_s)) << "left for after the first screen";

    const Searched before = searchFor(h, u"noche del ñandu"_s);
    // All six marked films are found, the first being at position 7. Series are found the same
    // way, while the live marks do not show in either list.
    EXPECT_EQ(before.section.size(), 6);
    EXPECT_EQ(before.section.first(), u"La Noche del Ñandú 7"_s);
    EXPECT_EQ(before.movies.size(), 6);
    EXPECT_EQ(before.series.size(), 6);

    h.controller->firstScreenShown();
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return h.controller->foldedTitles() == Harness::foldedOf(*h.controller->currentContent()); }));
    EXPECT_EQ(searchFor(h, u"noche del ñandu"_s), before);
    // The query's case and accent are folded to match "Título 1499", and no other title contains
    // "1499".
    EXPECT_EQ(searchFor(h, u"TÍTULO 1499"_s).section, QStringList{u"Título 1499"_s});
}

// The folded names go by position: those of a catalogue that is no longer shown when they are done
// must not serve the one shown now.
TEST(AppControllerBrowsing, ACatalogueSelectedWhileAnotherIsFoldedSearchesByItsOwnNames)
{
    Harness h(1ms);
    const Playlist first = h.store(u"Primera"_s, m3u({}), longCatalogue(u"La Noche del Ñandú"_s));
    // The second catalogue is shorter, 1300 per kind, so its positions differ from the first's.
    // Names folded for the first would land on the wrong items here.
    const Playlist second = h.store(u"Segunda"_s, m3u({}), longCatalogue(u"Ñandú al alba"_s, 1300));
    runTask(h.controller->start());
    ASSERT_EQ(h.controller->selectedPlaylistId(), first.id);

    h.controller->firstScreenShown();
    // The second playlist is selected while the first's names are still being folded.
    h.controller->selectPlaylist(second.id);
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return h.controller->foldedTitles() == Harness::foldedOf(*h.controller->currentContent()); }));
    // Spinning again after the match shows that no late result for the first catalogue replaces
    // the folded names of the second.
    spinFor(50ms);
    EXPECT_EQ(h.controller->foldedTitles(), Harness::foldedOf(*h.controller->currentContent()));
    const Searched found = searchFor(h, u"ñandu al alba"_s);
    EXPECT_EQ(found.section.size(), 6);
    EXPECT_EQ(found.section.first(), u"Ñandú al alba 7"_s);
    // No name in the second catalogue holds "noche", so finding any film here would mean the first
    // catalogue's names were used.
    EXPECT_TRUE(searchFor(h, u"noche"_s).movies.isEmpty());
    h.waitIdle();
}

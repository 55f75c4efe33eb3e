/*
 * Drives the home page of the app's QML scene through focus and key presses, checking the hero
 * carousel's turning, focus moves between search bar, carousel, rows and tabs, a card's focus
 * ring, the contrast of a channel's initials, search results, and the premieres row's fade. Each
 * HomeScene test calls open(), which stores a catalogue from homeCatalogue as the harness
 * playlist, builds a Scene over the Screens fixture and waits for the "hero" item. It also
 * stretches the carousel's advance interval so slides turn only when a test asks. Helpers find
 * items by object name, force focus and settle the event loop after every step. TearDown destroys
 * the scene before waiting for the harness to go idle, and the last test builds a Scene with no
 * stored playlist to reach the empty home page.
 */
#include "scene.h"

#include "ui/home/home_model.h"
#include "ui/theme/theme.h"
#include "ui/widgets/media_item_list_model.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// New series and movies with pictures (the carousel's slides) and a few channels; with
// `premieresOf` a year, the series and the movies are that year's premieres.
PlaylistContent homeCatalogue(int series, int movies, std::optional<int> premieresOf = std::nullopt)
{
    // Items are grouped by kind so that each kind's whole list can be handed to the content in one
    // call further down.
    QHash<MediaKind, QList<MediaItem>> items;
    // The counter runs across all kinds, so stream ids never repeat. For example, with 2 series
    // and 2 movies the series get 0–1, the movies 2–3 and the channels 4–8.
    int n = 0;
    const auto add = [&](MediaKind kind, const QString &name) {
        MediaItemFields f;
        f.kind = kind;
        f.streamID = QString::number(n);
        // The id is the kind's wire name, a dash and the stream id; the search test expects
        // "series-0" for the first series.
        f.id = wireString(kind) + u'-' + f.streamID;
        f.name = name;
        f.categoryID = u"c0"_s;
        // Each added item gets a value one below the previous item's, so the values are distinct
        // and fall in the order the items are added.
        f.addedAt = 1'700'000'000.0 - n;
        f.logo = Uri::parse(u"http://127.0.0.1:9/logo/"_s + f.streamID + u".png"_s);
        items[kind].append(MediaItem(f));
        ++n;
    };
    for (int i = 0; i < series; ++i)
        add(MediaKind::series, u"Serie "_s + QString::number(i + 1));
    for (int i = 0; i < movies; ++i)
        add(MediaKind::movie, u"Película "_s + QString::number(i + 1));
    // Five channels are added whatever the arguments, so the TV row has cards even when open(1, 0)
    // makes a single slide.
    for (int i = 0; i < 5; ++i)
        add(MediaKind::live, u"Canal "_s + QString::number(i + 1));
    PlaylistContent content;
    // Every kind is set, and a kind with no items gets the empty list that value() returns.
    for (const MediaKind kind : enumValues<MediaKind>())
        content.setItems(kind, items.value(kind));
    // All items share category "c0". Only when a year is given is that category named after it for
    // series and movies, and open() takes the year from the harness clock.
    if (premieresOf) {
        const QString year = QString::number(*premieresOf);
        content.setCategories(MediaKind::series, {category(u"c0"_s, u"Series "_s + year, MediaKind::series)});
        content.setCategories(MediaKind::movie, {category(u"c0"_s, u"Estrenos "_s + year, MediaKind::movie)});
    }
    // Counts are rebuilt only once all items and categories are in place.
    content.rebuildCounts();
    content.setUpdatedAt(Instant::fromSeconds(4'000'000'000));
    return content;
}

struct HomeScene : ::testing::Test
{
    void open(int series = 2, int movies = 2, bool premieres = false)
    {
        // The year comes from the harness clock, not the system clock, so the premieres categories
        // match whatever date the harness reports.
        const int year = QDateTime::fromMSecsSinceEpoch(screens.harness.clock.now().millis()).date().year();
        screens.playlist = screens.harness.store(
            u"Lista"_s, controller_harness::m3u({}),
            homeCatalogue(series, movies, premieres ? std::optional(year) : std::nullopt));
        scene = std::make_unique<Scene>(screens);
        ASSERT_TRUE(scene->loaded());
        // The hero appears only after the scene has loaded the content, so the test waits for it
        // rather than expecting it at once.
        ASSERT_TRUE(test_support::waitUntil([&] { return scene->find(u"hero"_s) != nullptr; }));
        page = scene->find(u"homePage"_s);
        ASSERT_NE(page, nullptr);
        // The carousel keeps still unless a test asks for its beat.
        page->setProperty("carouselAdvanceMs", 600000);
        // Settling lets the new interval take effect before any test step runs.
        Scene::settle(100ms);
    }
    void TearDown() override
    {
        scene.reset();
        // The scene is destroyed first, then the harness is drained of pending work.
        screens.harness.waitIdle();
    }

    QQuickItem *carousel() const { return scene->find(u"hero"_s); }
    // The carousel's "page" property is the index of the slide on show.
    int slide() const { return carousel()->property("page").toInt(); }
    void focus(const QString &name)
    {
        QQuickItem *item = scene->find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        item->forceActiveFocus();
        Scene::settle();
    }
    void focusSearch()
    {
        // The search widget exposes its inner text field through the "field" property; focus is
        // given to that field, not to the wrapper.
        QQuickItem *field = scene->find(u"homeSearch"_s)->property("field").value<QQuickItem *>();
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        Scene::settle();
    }
    void type(const char *text)
    {
        // Each character is clicked on the window, so it reaches whatever item holds the active
        // focus.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(scene->window(), *c);
        Scene::settle();
    }
    // Waits for a turn of the carousel and the focus that follows it.
    bool turnedTo(int index, const QString &focused)
    {
        // A turn counts as done only when the slide index, the focused item and an empty
        // "pendingFocus" all agree, so a turn that has not yet handed over its focus does not
        // pass. It gives up after 3s and returns false.
        return test_support::waitUntil(
            [&] {
                return slide() == index && scene->focusedName() == focused &&
                       carousel()->property("pendingFocus").toString().isEmpty();
            },
            3s);
    }

    // Declared first, so the Spanish interface is in place before the screens are built and stays
    // until after they are gone; the texts the tests compare are Spanish.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    std::unique_ptr<Scene> scene;
    // A non-owning pointer to the page item, found in open() and valid while the scene lives.
    QQuickItem *page = nullptr;
};

TEST_F(HomeScene, CarouselTurnsOnItsBeatOnlyWhileTheFocusIsElsewhere)
{
    open(2, 2);
    // A 150 ms beat turns the two-series, two-movie carousel within the 3s wait.
    page->setProperty("carouselAdvanceMs", 150);
    EXPECT_TRUE(test_support::waitUntil([&] { return slide() == 1; }, 3s)) << "it turns by itself";

    focus(u"heroInfo"_s);
    const int held = slide();
    // 900 ms spans six 150 ms beats, so any turn would show.
    Scene::settle(900ms);
    EXPECT_EQ(slide(), held) << "it never turns while a hero button has the focus";

    // Moving the focus into the search field takes it off the hero buttons, which lets the beat
    // resume.
    focusSearch();
    EXPECT_TRUE(test_support::waitUntil([&] { return slide() != held; }, 3s))
        << "the next beat turns it again";
}

TEST_F(HomeScene, ArrowKeysTurnThePagesFromTheOuterButtons)
{
    // Two series and one movie make three slides, indices 0 to 2, so the wrap is from 2 to 0.
    open(2, 1);
    focus(u"heroPlay"_s);
    // From the inner play button, Right moves between buttons without turning.
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"heroInfo"_s) << "from play to information, as usual";
    EXPECT_EQ(slide(), 0);

    // From the outer information button, Right turns to the next slide and keeps the focus on that
    // slide's information button.
    scene->press(Qt::Key_Right);
    EXPECT_TRUE(turnedTo(1, u"heroInfo"_s)) << "the next slide, on its information button";
    scene->press(Qt::Key_Right);
    EXPECT_TRUE(turnedTo(2, u"heroInfo"_s));
    scene->press(Qt::Key_Right);
    EXPECT_TRUE(turnedTo(0, u"heroInfo"_s)) << "from the last slide to the first";

    // Left from information goes back to play on the same slide; a second Left from play turns
    // backwards and wraps to slide 2.
    scene->press(Qt::Key_Left);
    EXPECT_EQ(scene->focusedName(), u"heroPlay"_s);
    scene->press(Qt::Key_Left);
    EXPECT_TRUE(turnedTo(2, u"heroPlay"_s)) << "back from the first slide to the last, on play";
}

// A key that takes the focus off the carousel while it turns keeps it there: the turn's end
// does not pull it back onto the new slide's button.
TEST_F(HomeScene, AKeyPressedDuringATurnKeepsTheFocusWhereItWent)
{
    open(2, 1);
    focus(u"heroInfo"_s);
    // Both keys before the turn has drawn a frame: Up comes while the first slide still shows.
    QTest::keyClick(scene->window(), Qt::Key_Right);
    // No settle runs between the two key clicks, so the slide index still reads 0.
    ASSERT_EQ(slide(), 0) << "the turn has only started";
    QTest::keyClick(scene->window(), Qt::Key_Up);
    const QString after = scene->focusedName();
    ASSERT_NE(after, u"heroInfo"_s) << "up leaves the carousel";
    ASSERT_TRUE(test_support::waitUntil([&] { return slide() == 1; }, 3s));
    // 600 ms lets the turn finish, so any pull of the focus back onto the carousel would have
    // happened.
    Scene::settle(600ms);
    EXPECT_EQ(scene->focusedName(), after);
}

TEST_F(HomeScene, OneSlideHasNoDotsAndKeepsItsArrows)
{
    // One series and no movies give a single slide.
    open(1, 0);
    EXPECT_FALSE(scene->find(u"heroDots"_s)->isVisible());
    page->setProperty("carouselAdvanceMs", 100);
    // 400 ms is four 100 ms beats, yet the slide stays at 0.
    Scene::settle(400ms);
    EXPECT_EQ(slide(), 0);
    focus(u"heroPlay"_s);
    scene->press(Qt::Key_Right);
    EXPECT_EQ(scene->focusedName(), u"heroInfo"_s);
    // Right on the outer button with only one slide neither turns nor moves the focus elsewhere,
    // and the index stays 0.
    scene->press(Qt::Key_Right);
    Scene::settle(400ms);
    EXPECT_EQ(slide(), 0);
}

// Down from the search bar to the carousel and a row's cards; Up back through the row's link, the
// carousel and the search bar to the tabs.
TEST_F(HomeScene, FocusMovesFromTheSearchBarIntoTheRowsAndBackToTheTabs)
{
    open(2, 2);
    focusSearch();
    // Either hero button may take the focus, so both names are accepted.
    scene->press(Qt::Key_Down);
    EXPECT_TRUE((QStringList{u"heroPlay"_s, u"heroInfo"_s}).contains(scene->focusedName()))
        << "a button of the carousel";
    scene->press(Qt::Key_Down);
    EXPECT_TRUE(scene->focusedName().startsWith(u"poster"_s)) << "a card of the first row";
    scene->press(Qt::Key_Up);
    EXPECT_TRUE(scene->focusedName().endsWith(u"RowLink"_s)) << "the row's link, above its cards";
    scene->press(Qt::Key_Up);
    EXPECT_TRUE((QStringList{u"heroPlay"_s, u"heroInfo"_s}).contains(scene->focusedName()));
    // The page scrolls back to its top, search bar in view.
    Scene::settle(400ms);
    scene->press(Qt::Key_Up);
    EXPECT_EQ(scene->focusedName(), u"homeSearch"_s);
    scene->press(Qt::Key_Up);
    // Reaching the tab can take several frames, so the test waits up to 1s and prints the focused
    // name on failure.
    EXPECT_TRUE(test_support::waitUntil([&] { return scene->focusedName() == u"homeTab"_s; }, 1s))
        << scene->focusedName().toStdString();
}

// A focused card of a row rings its picture only: the ring never covers the card's caption.
TEST_F(HomeScene, AFocusedCardsRingLeavesItsCaptionWhole)
{
    open(2, 2);
    focusSearch();
    scene->press(Qt::Key_Down);
    scene->press(Qt::Key_Down);
    ASSERT_TRUE(scene->focusedName().startsWith(u"poster"_s)) << scene->focusedName().toStdString();
    // Settling lets the focus ring become active before its geometry is read.
    Scene::settle(300ms);
    QQuickItem *card = scene->focused();
    QQuickItem *rings = Scene::findIn(card, u"focusRings"_s);
    ASSERT_NE(rings, nullptr);
    ASSERT_TRUE(rings->property("active").toBool());
    // The ring and each caption are mapped into scene coordinates so that their rectangles can be
    // compared.
    const QRectF ringRect = rings->mapRectToScene(QRectF(0, 0, rings->width(), rings->height()));
    bool captionFound = false;
    // Only direct children of the card that inherit QQuickText count as captions.
    for (QQuickItem *child : card->childItems()) {
        if (child->inherits("QQuickText")) {
            captionFound = true;
            const QRectF caption = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
            EXPECT_FALSE(ringRect.intersects(caption)) << "the ring covers the caption";
        }
    }
    // Requiring a caption keeps the loop from passing when it checks nothing.
    EXPECT_TRUE(captionFound);
}

// A channel without a logo shows its initials on the card's own colour, which is white in the light
// theme: the initials must read on it in both themes.
TEST_F(HomeScene, AChannelsInitialsReadOnItsCardInBothThemes)
{
    open(2, 2);
    QQuickItem *list = scene->find(u"tvRowList"_s);
    ASSERT_NE(list, nullptr);
    // The row fills asynchronously, so the test first waits for any card.
    ASSERT_TRUE(test_support::waitUntil([&] { return list->property("count").toInt() > 0; }));
    QQuickItem *fallback = nullptr;
    // The first visible "fallback" item inside the row is the initials of a channel card.
    ASSERT_TRUE(test_support::waitUntil([&] {
        fallback = Scene::findIn(list, u"fallback"_s);
        return fallback && fallback->isVisible();
    }));
    EXPECT_FALSE(fallback->property("text").toString().isEmpty());
    // A fade of zero makes the theme's colours switch at once when the appearance changes; 200 is
    // set back after the loop.
    Theme::shared().setFadeMs(0);
    for (const AppearanceMode appearance : {AppearanceMode::light, AppearanceMode::dark}) {
        SCOPED_TRACE(int(appearance));
        AppSettings settings = screens.controller().settings();
        settings.appearance = appearance;
        screens.controller().updateSettings(settings);
        Scene::settle();
        const QColor card = Theme::shared().card();
        const QColor ink = fallback->property("color").value<QColor>();
        // Blends the ink over the card by the ink's alpha. For example, card red 255, ink red 0
        // and alpha 0.6 give 255 + (0 − 255) × 0.6 = 102, which is 153 away from the card.
        const auto over = [&](int below, int above) { return below + (above - below) * ink.alphaF(); };
        // The largest difference over red, green and blue must reach 60 in each theme.
        const double apart = std::max({std::abs(over(card.red(), ink.red()) - card.red()),
                                       std::abs(over(card.green(), ink.green()) - card.green()),
                                       std::abs(over(card.blue(), ink.blue()) - card.blue())});
        EXPECT_GE(apart, 60) << "the initials barely show on the card";
    }
    Theme::shared().setFadeMs(200);
}

TEST_F(HomeScene, TypingShowsTheResultsInPlaceOfTheCarouselAndRows)
{
    open(2, 2);
    focusSearch();
    type("s");
    Scene::settle();
    // A single letter removes the hero from the scene at once, before any results come.
    EXPECT_EQ(scene->find(u"hero"_s), nullptr) << "one letter replaces the carousel at once";
    EXPECT_TRUE(test_support::waitUntil([&] {
        // After one letter a short-search hint shows in place of results.
        QQuickItem *hint = scene->find(u"shortSearch"_s);
        return hint && hint->isVisible();
    }));
    // Together with the "s" already typed this makes "serie", which matches the two series names.
    type("erie");
    EXPECT_TRUE(test_support::waitUntil([&] {
        QQuickItem *hits = scene->find(u"results1Card0"_s);
        return hits && hits->isVisible();
    }));
    // Down from the field lands on the first result, not on the card below the field's middle.
    focusSearch();
    scene->press(Qt::Key_Down);
    EXPECT_EQ(scene->focusedName(), u"results1Card0"_s);

    // The page's "model" property is the HomeModel behind it; its open action is replaced so that
    // opening a card records the item's id instead.
    auto *home = page->property("model").value<HomeModel *>();
    ASSERT_NE(home, nullptr);
    QStringList opened;
    home->setOpenAction([&](const MediaItem &item) { opened.append(item.id()); });
    focus(u"results1Card0"_s);
    scene->press(Qt::Key_Return);
    // "series-0" is the id homeCatalogue gives the first series.
    EXPECT_EQ(opened, QStringList{u"series-0"_s});

    home->clearSearch();
    // Clearing the search through the model, not through keys, brings the hero back.
    EXPECT_TRUE(test_support::waitUntil([&] { return scene->find(u"hero"_s) != nullptr; }))
        << "clearing the search brings the carousel back";
}

// Choosing the other kind of premieres fades the old cards out; only then do the new ones come,
// fading in.
TEST_F(HomeScene, ThePremieresFadeOutBeforeTheOtherKindFadesIn)
{
    // The third argument names the series and movie categories after the clock's year.
    open(2, 2, true);
    QQuickItem *list = scene->find(u"premieresRowList"_s);
    ASSERT_NE(list, nullptr);
    auto *cards = list->property("model").value<QAbstractItemModel *>();
    ASSERT_NE(cards, nullptr);
    const auto first = [&] {
        return cards->data(cards->index(0, 0), MediaItemListModel::NameRole).toString();
    };
    // Before any choice, the row's first card is the first movie.
    ASSERT_EQ(first(), u"Película 1"_s);
    ASSERT_EQ(list->opacity(), 1.0);

    // What the row showed at every step of its opacity, and how opaque it was when its cards changed.
    QList<std::pair<double, QString>> steps;
    QList<double> atChange;
    // Each opacity change records the opacity together with the row's first card name, so the test
    // can tell which cards were showing while fading.
    QObject::connect(list, &QQuickItem::opacityChanged, list, [&] {
        steps.append({list->opacity(), first()});
    });
    // Any reset, insert or data change of the cards records the row's opacity at that moment.
    QObject::connect(cards, &QAbstractItemModel::modelReset, list, [&] { atChange.append(list->opacity()); });
    QObject::connect(cards, &QAbstractItemModel::rowsInserted, list,
                     [&] { atChange.append(list->opacity()); });
    QObject::connect(cards, &QAbstractItemModel::dataChanged, list,
                     [&] { atChange.append(list->opacity()); });

    focus(u"premiereSeries"_s);
    scene->press(Qt::Key_Return);
    ASSERT_TRUE(
        test_support::waitUntil([&] { return first() == u"Serie 1"_s && list->opacity() == 1.0; }, 3s));
    ASSERT_FALSE(atChange.isEmpty());
    // Every change to the cards must happen at opacity 0, that is after the old cards have fully
    // faded out.
    for (const double opacity : atChange)
        EXPECT_EQ(opacity, 0.0) << "the new cards come once the old ones are gone";
    // Steps strictly between 0 and 1 count as fading; those showing the old movie count as fading
    // out, and those showing the new series count as fading in.
    const auto fadingOut = std::count_if(steps.begin(), steps.end(), [](const auto &step) {
        return step.second == u"Película 1"_s && step.first > 0 && step.first < 1;
    });
    const auto fadingIn = std::count_if(steps.begin(), steps.end(), [](const auto &step) {
        return step.second == u"Serie 1"_s && step.first > 0 && step.first < 1;
    });
    EXPECT_GT(fadingOut, 0) << "the old cards fade out";
    EXPECT_GT(fadingIn, 0) << "the new cards fade in";
}

TEST(HomeSceneEmpty, TheInvitationOpensTheEditorOnANewPlaylist)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    // No playlist is stored in the screens before the scene is built, and the test then waits for
    // the empty home page.
    Scene scene(screens);
    ASSERT_TRUE(scene.loaded());
    ASSERT_TRUE(test_support::waitUntil([&] {
        QQuickItem *empty = scene.find(u"homeEmpty"_s);
        return empty && empty->isVisible();
    }));
    // The empty state replaces the home content instead of showing over it.
    EXPECT_FALSE(scene.find(u"homeContent"_s)->isVisible());
    scene.find(u"homeAddPlaylist"_s)->forceActiveFocus();
    scene.press(Qt::Key_Return);
    ASSERT_TRUE(test_support::waitUntil([&] {
        QQuickItem *name = scene.find(u"nameField"_s);
        return name && name->isVisible();
    })) << "the playlist editor is open";
    // The editor is reached through the window's "shell" property and then its "editor" property.
    QObject *editor =
        scene.window()->property("shell").value<QObject *>()->property("editor").value<QObject *>();
    ASSERT_NE(editor, nullptr);
    // The inner editor's "editing" flag is false, which the test reads as a new playlist.
    EXPECT_FALSE(editor->property("editor").value<QObject *>()->property("editing").toBool())
        << "on a new playlist";
}

} // namespace

// The media card as QML builds it: poster box, fallbacks, progress and guide bars, the programme
// line in place of the extra lines, and the menu only for cards that have one.
#include "data/image_loader.h"
#include "state/epg_store.h"
#include "ui/app/ui_services.h"

#include "support/fake_guide.h"
#include "support/manual_clock.h"
#include "support/qml_components.h"
#include "support/qt_printers.h"
#include "support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

class CardSceneTest : public ::testing::Test
{
protected:
    CardSceneTest() { store.setFetcher(guide.fetcher()); }

    // A card in a scene whose properties the test sets through the scene.
    QQuickItem *card(const QByteArray &properties)
    {
        QObject *scene = qml.create(R"(
            import QtQuick
            import Palimor.Ui
            Item {
                id: scene
                property UiServices services
                width: 400
                height: 400
                MediaCard {
                    objectName: "card"
                    services: scene.services
                    )" + properties +
                                    R"(
                }
            })");
        return scene ? scene->findChild<QQuickItem *>(u"card"_s) : nullptr;
    }

    static QQuickItem *part(QQuickItem *card, const char16_t *name)
    {
        auto *found = card->findChild<QQuickItem *>(QString::fromUtf16(name));
        EXPECT_TRUE(found) << QString::fromUtf16(name).toStdString();
        return found;
    }

    test_support::ManualClock clock;
    test_support::FakeGuide guide;
    EpgStore store{clock, 20ms};
    ImageLoader loader;
    UiServices services{UiServices::Inputs{.guide = &store, .images = &loader}};
    test_support::QmlComponents qml{services};
};

TEST_F(CardSceneTest, ProgressBarOnlyAboveOnePercentAndNeverPastTheEnd)
{
    struct Case
    {
        double progress;
        bool shown;
        double width;
    };
    for (const Case &c :
         std::vector<Case>{{0.005, false, 0}, {0.01, false, 0}, {0.5, true, 70}, {1.7, true, 140}}) {
        SCOPED_TRACE(c.progress);
        QQuickItem *series =
            card("width: 140; kind: 3; name: \"Dark\"; progress: " + QByteArray::number(c.progress));
        ASSERT_TRUE(series);
        EXPECT_EQ(part(series, u"progressBar")->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_DOUBLE_EQ(part(series, u"progressBar")->width(), c.width);
        }
        EXPECT_FALSE(part(series, u"guideBar")->isVisible());
    }
}

TEST_F(CardSceneTest, PosterBoxAndFallbackByKind)
{
    QQuickItem *series = card("width: 140; kind: 3; name: \"  \"");
    ASSERT_TRUE(series);
    EXPECT_DOUBLE_EQ(series->findChild<QQuickItem *>(u"fallbackIcon"_s)->parentItem()->height(), 210);
    // A name of blanks has no initials: the poster shows the kind's icon.
    EXPECT_TRUE(part(series, u"fallbackIcon")->isVisible());
    EXPECT_EQ(part(series, u"fallbackIcon")->property("name").toString(), u"video_library"_s);
    EXPECT_FALSE(part(series, u"fallbackLabel")->isVisible());

    QQuickItem *channel = card("width: 150; kind: 0; name: \"la  sexta\"");
    ASSERT_TRUE(channel);
    EXPECT_NEAR(part(channel, u"fallbackLabel")->parentItem()->height(), 90.9, 1e-9);
    EXPECT_TRUE(part(channel, u"fallbackLabel")->isVisible());
    EXPECT_EQ(part(channel, u"fallbackLabel")->property("text").toString(), u"LS"_s);

    // In a grid led by a channel a film gets the channel's box, its poster whole inside it.
    QQuickItem *film = card("width: 150; kind: 2; name: \"Matrix\"; boxHeight: 90.9");
    ASSERT_TRUE(film);
    QQuickItem *box = part(film, u"fallbackLabel")->parentItem();
    EXPECT_NEAR(box->height(), 90.9, 1e-9);
    EXPECT_EQ(box->property("fit").toInt(), 1) << "Image.PreserveAspectFit, not a crop";
}

TEST_F(CardSceneTest, ProgrammeOnAirReplacesTheExtraLinesAndTheProgressBar)
{
    QQuickItem *channel =
        card("width: 150; kind: 0; name: \"Uno\"; progress: 0.5; subtitle: \"Ayer · 20:00\";"
             "epgPlaylistId: \"xt\"; epgStreamId: \"7\"");
    ASSERT_TRUE(channel);
    ASSERT_EQ(guide.calls.size(), 1u);
    EXPECT_EQ(guide.calls[0]->streamId, u"7"_s);
    EXPECT_EQ(channel->property("subtitleLines").toList().size(), 2);
    EXPECT_TRUE(part(channel, u"progressBar")->isVisible());

    guide.answer(0, {test_support::programme(clock.now(), -15min, 45min, u"Noticias"_s)});
    EXPECT_TRUE(part(channel, u"programmeLine")->isVisible());
    EXPECT_EQ(part(channel, u"programmeLine")->property("text").toString(), u"Noticias"_s);
    EXPECT_TRUE(part(channel, u"guideBar")->isVisible());
    EXPECT_DOUBLE_EQ(part(channel, u"guideBar")->property("value").toDouble(), 0.25);
    EXPECT_FALSE(part(channel, u"progressBar")->isVisible());
    EXPECT_EQ(channel->property("subtitleLines").toList().size(), 0);

    // A card without a key asks the guide for nothing.
    QQuickItem *film = card("width: 125; kind: 2; name: \"Cine\"");
    ASSERT_TRUE(film);
    EXPECT_EQ(guide.calls.size(), 1u);
    EXPECT_FALSE(part(film, u"programmeLine")->isVisible());
}

TEST_F(CardSceneTest, MenuOnlyForCardsWithActions)
{
    for (const bool actions : {false, true}) {
        SCOPED_TRACE(actions);
        QQuickWindow window;
        window.resize(400, 400);
        QQuickItem *movie = card(QByteArray("width: 125; kind: 2; name: \"Cine\"; hasActions: ") +
                                 (actions ? "true" : "false"));
        ASSERT_TRUE(movie);
        movie->parentItem()->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy menus(movie, SIGNAL(menuRequested(double, double)));
        QSignalSpy taps(movie, SIGNAL(tap()));
        // Long presses are recognised sooner here.
        for (QObject *handler : movie->children()) {
            if (handler->inherits("QQuickTapHandler"))
                handler->setProperty("longPressThreshold", 0.1);
        }

        const QPoint inside(40, 60);
        QTest::mousePress(&window, Qt::RightButton, {}, inside);
        QTest::mouseRelease(&window, Qt::RightButton, {}, inside);
        QTest::mousePress(&window, Qt::LeftButton, {}, inside);
        QTest::qWait(300);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, inside);
        EXPECT_EQ(menus.size(), actions ? 2 : 0);
        if (actions) {
            EXPECT_DOUBLE_EQ(menus.at(0).at(0).toDouble(), 40);
            EXPECT_DOUBLE_EQ(menus.at(0).at(1).toDouble(), 60);
        }
        // A long press is no tap; a click is.
        EXPECT_EQ(taps.size(), 0);
        QTest::mouseClick(&window, Qt::LeftButton, {}, inside);
        EXPECT_EQ(taps.size(), 1);
        movie->parentItem()->setParentItem(nullptr);
    }
}

} // namespace

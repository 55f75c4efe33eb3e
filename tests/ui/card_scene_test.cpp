// The media card as QML builds it from its grid's roles: poster box, fallbacks, progress and
// guide bars, the programme line in place of the extra lines, and the seen mark.
#include "support/qml_components.h"
#include "support/qt_printers.h"

#include "ui/app/ui_services.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

class CardSceneTest : public ::testing::Test
{
protected:
    // A card in a scene, with the properties its grid would give it.
    QQuickItem *card(const QByteArray &properties)
    {
        QObject *scene = qml.create(R"(
            import QtQuick
            import Palimor.Ui
            Item {
                width: 400
                height: 400
                MediaCard {
                    objectName: "card"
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

    UiServices services{UiServices::Inputs{}};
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
            EXPECT_DOUBLE_EQ(part(series, u"progressBar")->x(), 0);
        }
        EXPECT_FALSE(part(series, u"guideBar")->isVisible());
    }
}

TEST_F(CardSceneTest, PosterBoxAndFallbackByKind)
{
    QQuickItem *series = card("width: 140; kind: 3; name: \"  \"; fallbackIcon: \"video_library\"");
    ASSERT_TRUE(series);
    EXPECT_DOUBLE_EQ(part(series, u"posterBox")->height(), 210);
    // A name of blanks has no initials: the poster shows the kind's icon.
    QQuickItem *fallback = part(series, u"fallback");
    EXPECT_TRUE(fallback->isVisible());
    EXPECT_EQ(fallback->property("text").toString(), u"video_library"_s);
    EXPECT_TRUE(fallback->property("icon").toBool());

    QQuickItem *channel = card("width: 150; kind: 0; name: \"la  sexta\"; initials: \"LS\"");
    ASSERT_TRUE(channel);
    EXPECT_NEAR(part(channel, u"posterBox")->height(), 90.9, 1e-9);
    EXPECT_EQ(part(channel, u"fallback")->property("text").toString(), u"LS"_s);
    EXPECT_FALSE(part(channel, u"fallback")->property("icon").toBool());
    // With a picture to draw the fallback goes.
    QQuickItem *logo = card("width: 150; kind: 0; initials: \"LS\"; poster: \"image://art/0/x\"");
    ASSERT_TRUE(logo);
    EXPECT_FALSE(part(logo, u"fallback")->isVisible());

    // In a grid led by a channel a film gets the channel's box, its poster whole inside it.
    QQuickItem *film = card("width: 150; kind: 2; name: \"Matrix\"; boxHeight: 90.9");
    ASSERT_TRUE(film);
    QQuickItem *box = part(film, u"posterBox");
    EXPECT_NEAR(box->height(), 90.9, 1e-9);
    EXPECT_EQ(box->property("fit").toInt(), 1) << "Image.PreserveAspectFit, not a crop";
}

TEST_F(CardSceneTest, ProgrammeOnAirReplacesTheExtraLinesAndTheProgressBar)
{
    const QByteArray channel = "width: 150; kind: 0; name: \"Uno\"; progress: 0.5; subtitleLines: \"Ayer\\n20:00\"";
    QQuickItem *off = card(channel);
    ASSERT_TRUE(off);
    EXPECT_TRUE(part(off, u"subtitleLines")->isVisible());
    EXPECT_EQ(part(off, u"subtitleLines")->property("lineCount").toInt(), 2);
    EXPECT_TRUE(part(off, u"progressBar")->isVisible());
    EXPECT_FALSE(part(off, u"programmeLine")->isVisible());

    QQuickItem *on = card(channel + "; onAir: true; programme: \"Noticias\"; programmeProgress: 0.25");
    ASSERT_TRUE(on);
    EXPECT_TRUE(part(on, u"programmeLine")->isVisible());
    EXPECT_EQ(part(on, u"programmeLine")->property("text").toString(), u"Noticias"_s);
    EXPECT_FALSE(part(on, u"subtitleLines")->isVisible());
    EXPECT_TRUE(part(on, u"guideBar")->isVisible());
    // The elapsed part of the programme grows from the middle of the bar.
    QQuickItem *bar = part(on, u"progressBar");
    EXPECT_DOUBLE_EQ(bar->width(), 37.5);
    EXPECT_DOUBLE_EQ(bar->x(), (150 - 37.5) / 2);
    EXPECT_LT(on->height(), off->height()) << "one programme line in place of two extra lines";
}

TEST_F(CardSceneTest, SeenItemsShowTheirMark)
{
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        QQuickItem *film = card(QByteArray("width: 125; kind: 2; name: \"Cine\"; watched: ") +
                                (watched ? "true" : "false"));
        ASSERT_TRUE(film);
        EXPECT_EQ(part(film, u"seenMark")->isVisible(), watched);
        EXPECT_DOUBLE_EQ(part(film, u"posterBox")->opacity(), watched ? 0.62 : 1);
    }
}

} // namespace

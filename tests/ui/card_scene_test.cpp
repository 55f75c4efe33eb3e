// The media card as QML builds it from its grid's roles: poster box, fallbacks, progress and
// guide bars, the programme line in place of the extra lines, and the seen mark.
#include "support/qml_components.h"
#include "support/qt_printers.h"
#include "support/wait_until.h"

#include "ui/app/app_services.h"
#include "ui/widgets/media_card_rules.h"

#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

    AppServices services{UiServices::Inputs{}};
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
        QQuickItem *marks = part(series, u"marks");
        EXPECT_EQ(marks->property("barShown").toBool(), c.shown);
        if (c.shown) {
            EXPECT_DOUBLE_EQ(marks->property("barWidth").toDouble(), c.width);
            EXPECT_DOUBLE_EQ(marks->property("barX").toDouble(), 0);
        }
        EXPECT_FALSE(marks->property("trackShown").toBool());
    }
}

TEST_F(CardSceneTest, PosterBoxAndFallbackByKind)
{
    QQuickItem *series = card("width: 140; kind: 3; name: \"  \"; fallbackIcon: \"video_library\"");
    ASSERT_TRUE(series);
    EXPECT_DOUBLE_EQ(part(series, u"posterBox")->height(), 210);
    // A name of blanks has no initials: the poster shows the kind's icon.
    QQuickItem *fallback = part(series, u"marks");
    EXPECT_EQ(fallback->property("fallbackText").toString(), u"video_library"_s);
    EXPECT_TRUE(fallback->property("fallbackIsIcon").toBool());

    QQuickItem *channel = card("width: 150; kind: 0; name: \"la  sexta\"; initials: \"LS\"");
    ASSERT_TRUE(channel);
    EXPECT_NEAR(part(channel, u"posterBox")->height(), 90.9, 1e-9);
    EXPECT_EQ(part(channel, u"marks")->property("fallbackText").toString(), u"LS"_s);
    EXPECT_FALSE(part(channel, u"marks")->property("fallbackIsIcon").toBool());
    // With a picture to draw the fallback goes.
    QQuickItem *logo = card("width: 150; kind: 0; initials: \"LS\"; poster: \"image://art/0/x\"");
    ASSERT_TRUE(logo);
    EXPECT_EQ(part(logo, u"marks")->property("fallbackText").toString(), QString());

    // In a grid led by a channel a film gets the channel's box, its poster whole inside it.
    QQuickItem *film = card("width: 150; kind: 2; name: \"Matrix\"; boxHeight: 90.9");
    ASSERT_TRUE(film);
    QQuickItem *box = part(film, u"posterBox");
    EXPECT_NEAR(box->height(), 90.9, 1e-9);
    EXPECT_EQ(box->property("fit").toInt(), 1) << "Image.PreserveAspectFit, not a crop";
}

TEST_F(CardSceneTest, ProgrammeOnAirReplacesTheExtraLinesAndTheProgressBar)
{
    const QByteArray channel =
        "width: 150; kind: 0; name: \"Uno\"; progress: 0.5; subtitleLines: \"Ayer\\n20:00\"";
    QQuickItem *off = card(channel);
    ASSERT_TRUE(off);
    EXPECT_TRUE(part(off, u"extraLines")->isVisible());
    EXPECT_EQ(part(off, u"extraLines")->property("text").toString(), u"Ayer\n20:00"_s);
    EXPECT_EQ(part(off, u"extraLines")->property("lineCount").toInt(), 2);
    EXPECT_TRUE(part(off, u"marks")->property("barShown").toBool());
    EXPECT_FALSE(part(off, u"marks")->property("trackShown").toBool());

    QQuickItem *on = card(channel + "; onAir: true; programme: \"Noticias\"; programmeProgress: 0.25");
    ASSERT_TRUE(on);
    EXPECT_TRUE(part(on, u"extraLines")->isVisible());
    EXPECT_EQ(part(on, u"extraLines")->property("text").toString(), u"Noticias"_s);
    EXPECT_EQ(part(on, u"extraLines")->property("lineCount").toInt(), 1);
    EXPECT_TRUE(part(on, u"marks")->property("trackShown").toBool());
    // The elapsed part of the programme grows from the middle of the bar.
    QQuickItem *bar = part(on, u"marks");
    EXPECT_DOUBLE_EQ(bar->property("barWidth").toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(bar->property("barX").toDouble(), (150 - 37.5) / 2);
    EXPECT_LT(on->height(), off->height()) << "one programme line in place of two extra lines";
}

// A channel's lines under its name follow the guide as it comes, changes and goes, the card as
// tall as the lines it shows.
TEST_F(CardSceneTest, TheLinesUnderTheNameFollowTheGuideAsItComesAndGoes)
{
    QQuickItem *item = card("width: 150; kind: 0; name: \"Uno\"; subtitleLines: \"Ayer\\n20:00\"");
    ASSERT_TRUE(item);
    QQuickItem *name = part(item, u"nameLine");
    QQuickItem *lines = part(item, u"extraLines");
    const double lineHeight = lines->property("lineHeight").toDouble();
    struct Step
    {
        const char *what;
        bool onAir;
        const char *programme;
        const char *subtitles;
        int shown;
    };
    for (const Step &s : {Step{"two extra lines", false, "", "Ayer\n20:00", 2},
                          Step{"the programme on air", true, "Noticias", "Ayer\n20:00", 1},
                          Step{"a long programme", true, "Un programa con un título mucho más largo que la tarjeta", "", 1},
                          Step{"the guide gone", false, "", "", 0},
                          Step{"three extra lines", false, "", "Ayer\n20:00\nquedan 5 min", 3},
                          Step{"the programme again", true, "Deportes", "Ayer", 1}}) {
        SCOPED_TRACE(s.what);
        item->setProperty("onAir", s.onAir);
        item->setProperty("programme", QString::fromUtf8(s.programme));
        item->setProperty("subtitleLines", QString::fromUtf8(s.subtitles));
        EXPECT_EQ(lines->isVisible(), s.shown > 0);
        EXPECT_DOUBLE_EQ(lines->height(), s.shown * lineHeight);
        EXPECT_DOUBLE_EQ(item->height(), name->y() + name->height() + s.shown * lineHeight);
        // A delegate is made before the grid gives it its width.
        item->setProperty("width", 0);
        item->setProperty("width", 150);
        EXPECT_DOUBLE_EQ(lines->height(), s.shown * lineHeight);
    }
}

// The grid counts its rows from the card's look: a card with a name of two lines (and, in the
// continue-watching grid, two extra lines) fits the row, with only a little room to spare.
TEST_F(CardSceneTest, TheGridsRowHeightHoldsTheWholeCard)
{
    struct Case
    {
        const char *what;
        int kind;
        bool extraLines;
    };
    for (const Case &c :
         {Case{"a film", 2, false}, Case{"a channel", 0, false}, Case{"continue watching", 2, true}}) {
        SCOPED_TRACE(c.what);
        const bool portrait = c.kind == 2;
        const double width = media_card_rules::gridCardWidth(portrait);
        QByteArray properties = "width: " + QByteArray::number(width) +
                                "; kind: " + QByteArray::number(c.kind) +
                                "; name: \"Un nombre tan largo que no cabe en dos líneas de la tarjeta\"";
        if (c.extraLines)
            properties += "; subtitleLines: \"T1 · E2\\nquedan 12 min\"";
        QQuickItem *item = card(properties);
        ASSERT_TRUE(item);
        EXPECT_EQ(part(item, u"nameLine")->property("lineCount").toInt(), 2);
        EXPECT_EQ(part(item, u"extraLines")->isVisible(), c.extraLines);
        const double row =
            media_card_rules::gridRowHeight(media_card_rules::posterRatio(portrait) * width, c.extraLines);
        EXPECT_LE(item->height(), row) << "the card is cut by the next row";
        EXPECT_GT(item->height(), row - 6) << "the row leaves a gap under the card";
    }
}

// The home rows' cards draw in QML what the grid's card draws in C++: the fallback's size and the
// progress bar follow the same rules.
TEST_F(CardSceneTest, TheHomeCardsDrawTheirMarksAsTheGridsCardsDo)
{
    struct Fallback
    {
        double width, height;
        QByteArray initials;
    };
    for (const Fallback &c : {Fallback{140, 210, "LS"}, Fallback{54, 81, "ABC"}, Fallback{176, 88, ""},
                              Fallback{270, 152, "M"}}) {
        SCOPED_TRACE(c.initials.toStdString() + " " + std::to_string(c.width));
        const QByteArray box = "width: " + QByteArray::number(c.width) +
                               "; height: " + QByteArray::number(c.height) + "; initials: \"" + c.initials +
                               "\"";
        QObject *scene = qml.create("import QtQuick\nimport Palimor.Ui\nItem {\n"
                                    "CardPicture { objectName: \"picture\"; " +
                                    box +
                                    " }\n"
                                    "CardMarks { objectName: \"marks\"; fallback: true; " +
                                    box + " }\n}");
        ASSERT_TRUE(scene);
        auto *picture = scene->findChild<QQuickItem *>(u"picture"_s);
        auto *marks = scene->findChild<QQuickItem *>(u"marks"_s);
        ASSERT_TRUE(picture && marks);
        QQuickItem *text = part(picture, u"fallback");
        EXPECT_EQ(text->property("font").value<QFont>().pixelSize(),
                  int(marks->property("fallbackPixelSize").toDouble()));
    }

    for (const double progress : {0.005, 0.5, 1.7}) {
        SCOPED_TRACE(progress);
        QObject *scene =
            qml.create("import QtQuick\nimport Palimor.Ui\nItem {\n"
                       "HomeWideCard { objectName: \"wide\"; index: 0; name: \"Uno\"; item: null; "
                       "poster: \"\"; posterFallback: true; initials: \"U\"; progress: " +
                       QByteArray::number(progress) +
                       " }\n"
                       "CardMarks { objectName: \"marks\"; width: 270; height: 152; progress: " +
                       QByteArray::number(progress) + " }\n}");
        ASSERT_TRUE(scene);
        auto *wide = scene->findChild<QQuickItem *>(u"wide"_s);
        auto *marks = scene->findChild<QQuickItem *>(u"marks"_s);
        ASSERT_TRUE(wide && marks);
        QQuickItem *bar = part(wide, u"progress");
        EXPECT_EQ(bar->isVisible(), marks->property("barShown").toBool());
        EXPECT_DOUBLE_EQ(bar->width(), marks->property("barWidth").toDouble());
        EXPECT_DOUBLE_EQ(bar->height(), media_card_rules::kBarHeight);
    }
}

TEST_F(CardSceneTest, SeenItemsShowTheirMark)
{
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        QQuickItem *film =
            card(QByteArray("width: 125; kind: 2; name: \"Cine\"; watched: ") + (watched ? "true" : "false"));
        ASSERT_TRUE(film);
        EXPECT_EQ(part(film, u"marks")->property("seenShown").toBool(), watched);
        EXPECT_DOUBLE_EQ(part(film, u"posterBox")->opacity(), watched ? 0.62 : 1);
    }
}

// The marks are drawn where the card shows them: the seen mark in the top right corner, the year
// badge in the top left with the heart after it, and the progress bar from the left edge along
// the bottom.
TEST_F(CardSceneTest, TheMarksAreDrawnWhereTheyBelong)
{
    QObject *root = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Window {
            width: 200
            height: 120
            visible: true
            color: "black"
            CardMarks {
                width: 200
                height: 120
                year: "2024"
                favourite: true
                watched: true
                progress: 0.5
                iconFamily: Icons.family
                accent: "#FF0000"
            }
        })");
    auto *window = qobject_cast<QQuickWindow *>(root);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QImage shot = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(shot.isNull());
    const auto at = [&](double x, double y) {
        return shot.pixelColor(int(x * shot.width() / 200), int(y * shot.height() / 120));
    };
    // The seen mark: an accent circle 22 across, 6 from the top and the right edge.
    EXPECT_EQ(at(200 - 6 - 19.5, 17).name(), u"#ff0000"_s) << "inside the circle, left of the check";
    EXPECT_EQ(at(200 - 3, 17).name(), u"#000000"_s) << "nothing right of the circle";
    // The year badge: a grey box (black at 70 % over black stays black) with white figures.
    bool white = false;
    for (int x = 7; x < 40 && !white; ++x)
        for (int y = 8; y < 22 && !white; ++y)
            white = at(x, y).lightness() > 200;
    EXPECT_TRUE(white) << "the figures of the year";
    // The progress bar: the left half of the bottom edge.
    EXPECT_EQ(at(50, 118.5).name(), u"#ff0000"_s);
    EXPECT_EQ(at(150, 118.5).name(), u"#000000"_s);
}

} // namespace

// A picture never paints past its card's box: a film's poster that covers the box is cropped to
// it (its box clips), a channel's logo fitted into the box stays inside by itself (no clip of its
// own, so a grid of channels draws its pictures together).
TEST_F(CardSceneTest, ThePictureStaysInsideItsBox)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString wide = folder.filePath(u"wide.png"_s);
    QImage red(600, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(wide));
    struct Case
    {
        const char *what;
        int kind;
        bool clips;
    };
    const Case cases[] = {{"a film's cover", 2, true}, {"a channel's logo", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QObject *root = qml.create(R"(
            import QtQuick
            import Palimor.Ui
            Window {
                width: 300
                height: 300
                visible: true
                color: "black"
                MediaCard {
                    objectName: "card"
                    x: 80
                    y: 20
                    width: 140
                    kind: )" + QByteArray::number(c.kind) +
                                   R"(
                    poster: ")" + QUrl::fromLocalFile(wide).toString().toUtf8() +
                                   R"("
                }
            })");
        auto *window = qobject_cast<QQuickWindow *>(root);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QQuickItem *box = part(root->findChild<QQuickItem *>(u"card"_s), u"posterBox");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->clip(), c.clips);
        QImage shot;
        // The picture is decoded on a worker: shot until it is drawn.
        const QRectF inBox = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        ASSERT_TRUE(test_support::waitUntil([&] {
            shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
            return shot.pixelColor(inBox.center().toPoint()) == QColor(Qt::red);
        })) << "the picture is not drawn";
        for (const QPointF outside : {QPointF(inBox.left() - 4, inBox.center().y()),
                                      QPointF(inBox.right() + 4, inBox.center().y())}) {
            SCOPED_TRACE(outside.x());
            EXPECT_NE(shot.pixelColor(outside.toPoint()), QColor(Qt::red))
                << "the picture is drawn past its box";
        }
    }
}

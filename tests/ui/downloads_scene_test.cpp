// The downloads section in the program's window on the offscreen platform: with only failed
// downloads the first tab shows its empty state, and the failed tab's buttons carry their symbols,
// deleting in the colour of what destroys.
#include "download_fixture.h"
#include "scene.h"

#include "ui/widgets/focus_navigator.h"

#include "ui/theme/theme.h"

#include <QColor>
#include <QQuickItem>

#include <functional>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// The first shown symbol inside a button.
QQuickItem *symbolOf(QQuickItem *button)
{
    QQuickItem *icon = button ? Scene::findIn(button, u"icon"_s) : nullptr;
    return icon && icon->isVisible() ? icon : nullptr;
}

} // namespace

TEST(DownloadsScene, OnlyFailedDownloadsLeaveTheFirstTabEmptyAndTheirButtonsShowWhatTheyDo)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    DownloadScreens fx;
    DownloadRecord failed = fx.stored(u"roto"_s, DownloadState::failed);
    failed.errorText = u"El servidor cortó la conexión"_s;
    fx.start({failed});
    {
        Scene scene(fx.screens);
        ASSERT_TRUE(scene.loaded());
        fx.screens.controller().setSection(AppSection::downloads);
        Scene::settle(100ms);
        QQuickItem *empty = nullptr;
        ASSERT_TRUE(
            test_support::waitUntil([&] { return (empty = scene.find(u"noDownloads"_s)) != nullptr; }));
        EXPECT_TRUE(empty->isVisible()) << "nothing in progress or ready";

        QQuickItem *tab = scene.find(u"errorTab"_s);
        ASSERT_TRUE(tab);
        tab->forceActiveFocus();
        scene.press(Qt::Key_Return);
        struct Case
        {
            const char *button;
            const char *symbol;
            bool danger;
        };
        for (const Case &c : {Case{"retryAll", "refresh", false}, Case{"retry", "refresh", false},
                              Case{"deleteDownload", "delete", true}}) {
            SCOPED_TRACE(c.button);
            QQuickItem *button = scene.find(QString::fromLatin1(c.button));
            ASSERT_TRUE(button && button->isVisible());
            QQuickItem *symbol = symbolOf(button);
            ASSERT_TRUE(symbol);
            EXPECT_EQ(symbol->property("name").toString(), QString::fromLatin1(c.symbol));
            EXPECT_EQ(symbol->property("color").value<QColor>() == Theme::shared().danger(), c.danger);
        }
    }
    fx.screens.harness.waitIdle();
}

// A failed download is deleted only after the question a finished one gets, and its "Ver registro"
// is there only for a message that is cut: a short one has nothing more to show.
TEST(DownloadsScene, AFailedDownloadAsksBeforeItGoesAndOffersMoreOnlyWhenItsMessageIsCut)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    DownloadScreens fx;
    DownloadRecord shortOne = fx.stored(u"corto"_s, DownloadState::failed);
    shortOne.errorText = u"El servidor dice que el archivo no existe."_s;
    DownloadRecord longOne = fx.stored(u"largo"_s, DownloadState::failed);
    QString lines;
    for (int i = 1; i <= 12; ++i)
        lines += u"Línea %1 del registro del servidor.\n"_s.arg(i);
    longOne.errorText = lines;
    fx.start({shortOne, longOne});
    {
        Scene scene(fx.screens);
        ASSERT_TRUE(scene.loaded());
        fx.screens.controller().setSection(AppSection::downloads);
        QQuickItem *tab = nullptr;
        ASSERT_TRUE(test_support::waitUntil([&] { return (tab = scene.find(u"errorTab"_s)) != nullptr; }));
        tab->forceActiveFocus();
        scene.press(Qt::Key_Return);
        Scene::settle(100ms);

        // The cards, newest first: the long message, then the short one.
        QList<QQuickItem *> logs, deletes;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == u"log"_s)
                logs.append(item);
            if (item->objectName() == u"deleteDownload"_s && item->isVisible())
                deletes.append(item);
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(scene.window()->contentItem());
        ASSERT_EQ(logs.size(), 2);
        EXPECT_TRUE(logs[0]->isVisible()) << "the cut message can be opened";
        EXPECT_FALSE(logs[1]->isVisible()) << "the whole message shows already";

        ASSERT_EQ(deletes.size(), 2);
        deletes[1]->forceActiveFocus();
        scene.press(Qt::Key_Return);
        Scene::settle(200ms);
        QQuickItem *question = scene.find(u"deleteText"_s);
        ASSERT_TRUE(question && question->isVisible()) << "the delete asks first";
        EXPECT_EQ(question->property("text").toString(),
                  u"corto. Se quitará de la lista y tendrás que volver a pedir la descarga."_s);
        EXPECT_TRUE(fx.record(u"corto"_s)) << "nothing deleted before the answer";
        QQuickItem *confirm = scene.find(u"delete"_s);
        ASSERT_TRUE(confirm);
        confirm->forceActiveFocus();
        scene.press(Qt::Key_Return);
        EXPECT_TRUE(test_support::waitUntil([&] { return !fx.record(u"corto"_s); }));
        EXPECT_TRUE(fx.record(u"largo"_s));

        // The card and its button are gone: the focus is on the control nearest to where the
        // button stood, the other card's, never back at the top of the window.
        Scene::settle(400ms);
        QQuickItem *focused = scene.focused();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(focused->activeFocusOnTab()) << "the focus rests on a control";
        EXPECT_TRUE(FocusNavigator::shared().isInside(focused, scene.find(u"downloadsScreen"_s)))
            << "the focus stays on the page: " << focused->objectName().toStdString();
    }
    fx.screens.harness.waitIdle();
}

// The number of unfinished downloads is on the downloads tab while the row has room for it, and
// on the overflow button once that tab goes into its menu, at every width, without the fit of
// the row going round in circles over the badge's own width.
TEST(DownloadsScene, TheUnfinishedDownloadsBadgeFollowsItsTabIntoTheOverflowButton)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    DownloadScreens fx(catalogueOf({{MediaKind::movie, u"Película"_s}, {MediaKind::live, u"Canal"_s}}));
    fx.start({fx.stored(u"a medias"_s, DownloadState::paused, 1000)});
    {
        Scene scene(fx.screens);
        ASSERT_TRUE(scene.loaded());
        QObject *shell = scene.window()->property("shell").value<QObject *>();
        ASSERT_NE(shell, nullptr);
        shell->setProperty("columnToggle", true);
        fx.screens.controller().setSection(AppSection::movies);
        bool folded = false;
        for (const int width : {1280, 900, 700, 550, 1280}) {
            SCOPED_TRACE(width);
            scene.window()->resize(width, 720);
            Scene::settle(400ms);
            QQuickItem *tab = scene.find(u"downloadsTab"_s);
            QQuickItem *more = scene.find(u"moreTab"_s);
            ASSERT_TRUE(tab && more);
            QQuickItem *carrier = tab->isVisible() ? tab : more;
            ASSERT_TRUE(carrier->isVisible());
            folded |= carrier == more;
            QQuickItem *badge = Scene::findIn(carrier, u"badge"_s);
            ASSERT_NE(badge, nullptr);
            EXPECT_TRUE(badge->isVisible());
            EXPECT_EQ(carrier->property("badge").toString(), u"1"_s);
            if (carrier == more) {
                EXPECT_EQ(tab->property("badge").toString(), u"1"_s) << "the tab keeps its own";
            }
        }
        EXPECT_TRUE(folded) << "the narrow windows fold the downloads tab";
    }
    fx.screens.harness.waitIdle();
}

// The downloads section in the program's window on the offscreen platform: with only failed
// downloads the first tab shows its empty state, and the failed tab's buttons carry their symbols,
// deleting in the colour of what destroys.
#include "download_fixture.h"
#include "scene.h"

#include "ui/theme/theme.h"

#include <QColor>
#include <QQuickItem>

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
        ASSERT_TRUE(test_support::waitUntil([&] { return (empty = scene.find(u"noDownloads"_s)) != nullptr; }));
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

// The PIN setup in the program's window: in a window too short for it (a small screen holds the
// window below its own minimum), its texts and fields scroll between the title and the buttons,
// so nothing is cut off.
#include "scene.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

TEST(PinSetupScene, AShortWindowScrollsTheContentAndKeepsTheButtons)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    struct Case
    {
        QSize window;
        bool scrolls;
    };
    for (const Case &c : {Case{{1280, 720}, false}, Case{{480, 360}, false}, Case{{480, 280}, true}}) {
        SCOPED_TRACE(c.window.height());
        Screens screens;
        screens.playlist = screens.harness.store(u"Lista"_s, controller_harness::m3u({}),
                                                 catalogueOf({{MediaKind::movie, u"Película"_s}}));
        Scene scene(screens, c.window);
        ASSERT_TRUE(scene.loaded());
        screens.controller().setSection(AppSection::settings);
        QQuickItem *page = nullptr;
        ASSERT_TRUE(test_support::waitUntil([&] {
            for (QQuickItem *item = scene.find(u"settings"_s); item; item = item->parentItem()) {
                if (item->property("pinSetup").isValid())
                    return (page = item) != nullptr;
            }
            return false;
        }));
        QObject *dialog = page->property("pinSetup").value<QObject *>();
        ASSERT_TRUE(dialog);
        QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, QVariant()));
        ASSERT_TRUE(test_support::waitUntil([&] { return dialog->property("opened").toBool(); }));
        Scene::settle(100ms);

        QQuickItem *content = scene.find(u"pinContent"_s);
        QQuickItem *save = scene.find(u"savePin"_s);
        QQuickItem *repeat = scene.find(u"repeatedPin"_s);
        ASSERT_TRUE(content && save && repeat);
        const QRectF window(QPointF(0, 0), QSizeF(c.window));
        const QRectF button = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
        EXPECT_TRUE(window.contains(button)) << "the buttons stay in the window";
        const QRectF shown = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        EXPECT_LT(shown.bottom(), button.top()) << "the content ends above the buttons";
        EXPECT_EQ(content->property("contentHeight").toDouble() > content->height(), c.scrolls);
        EXPECT_EQ(content->property("interactive").toBool(), c.scrolls);

        // The second field, focused, is scrolled into view.
        repeat->forceActiveFocus();
        Scene::settle(400ms);
        const QRectF field = repeat->mapRectToScene(QRectF(0, 0, repeat->width(), repeat->height()));
        EXPECT_TRUE(shown.contains(field)) << "the focused field is in view";
        QMetaObject::invokeMethod(dialog, "close");
        Scene::settle(100ms);
        screens.harness.waitIdle();
    }
}

} // namespace

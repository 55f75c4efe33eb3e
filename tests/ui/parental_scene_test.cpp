// The PIN setup in the program's window: in a window too short for it (a small screen holds the
// window below its own minimum), its texts and fields scroll between the title and the buttons,
// so nothing is cut off.
#include "scene.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Three window heights on one dialog. At 720 and 360 pixels the content fits and must not scroll.
// At 280 it overflows and must scroll, while the save button stays inside the window in every
// case.
TEST(PinSetupScene, AShortWindowScrollsTheContentAndKeepsTheButtons)
{
    // Holds the interface in Spanish while this object lives, which covers the whole loop.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    struct Case
    {
        QSize window;
        bool scrolls;
    };
    // Each pass builds its own Screens and Scene, so no window state carries over from one size to
    // the next.
    for (const Case &c : {Case{{1280, 720}, false}, Case{{480, 360}, false}, Case{{480, 280}, true}}) {
        SCOPED_TRACE(c.window.height());
        Screens screens;
        // Stores a playlist holding one film in the harness before the scene is built from these
        // screens.
        screens.playlist = screens.harness.store(u"Lista"_s, controller_harness::m3u({}),
                                                 catalogueOf({{MediaKind::movie, u"Película"_s}}));
        Scene scene(screens, c.window);
        ASSERT_TRUE(scene.loaded());
        screens.controller().setSection(AppSection::settings);
        QQuickItem *page = nullptr;
        // The settings section is not built the moment it is selected. The search is retried until
        // an item between the one named "settings" and the root carries a pinSetup property.
        ASSERT_TRUE(test_support::waitUntil([&] {
            for (QQuickItem *item = scene.find(u"settings"_s); item; item = item->parentItem()) {
                // Inside the loop item is never null, so the assignment stores the page and the
                // lambda returns true.
                if (item->property("pinSetup").isValid())
                    return (page = item) != nullptr;
            }
            return false;
        }));
        QObject *dialog = page->property("pinSetup").value<QObject *>();
        ASSERT_TRUE(dialog);
        // The dialog's show takes one QVariant argument, and an empty one is passed.
        QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, QVariant()));
        ASSERT_TRUE(test_support::waitUntil([&] { return dialog->property("opened").toBool(); }));
        Scene::settle(100ms);

        QQuickItem *content = scene.find(u"pinContent"_s);
        QQuickItem *save = scene.find(u"savePin"_s);
        QQuickItem *repeat = scene.find(u"repeatedPin"_s);
        ASSERT_TRUE(content && save && repeat);
        // Scene coordinates start at the window's top-left corner, so the window is the rectangle
        // from the origin with the case's size.
        const QRectF window(QPointF(0, 0), QSizeF(c.window));
        const QRectF button = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
        EXPECT_TRUE(window.contains(button)) << "the buttons stay in the window";
        // The content's own area in scene coordinates, measured before any field takes focus.
        const QRectF shown = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        EXPECT_LT(shown.bottom(), button.top()) << "the content ends above the buttons";
        // When contentHeight exceeds height, the texts and fields overflow their area. This must
        // hold at 480×280 and must not hold at the two larger sizes.
        EXPECT_EQ(content->property("contentHeight").toDouble() > content->height(), c.scrolls);
        EXPECT_EQ(content->property("interactive").toBool(), c.scrolls);

        // The second field, focused, is scrolled into view.
        repeat->forceActiveFocus();
        // A longer wait than after opening, so the content has moved before the field's place is
        // read.
        Scene::settle(400ms);
        const QRectF field = repeat->mapRectToScene(QRectF(0, 0, repeat->width(), repeat->height()));
        // The focused field must lie inside the area measured before, so it is neither behind the
        // buttons nor past the title.
        EXPECT_TRUE(shown.contains(field)) << "the focused field is in view";
        // The dialog is closed and the harness left idle before this pass's Screens and Scene go
        // out of scope.
        QMetaObject::invokeMethod(dialog, "close");
        Scene::settle(100ms);
        screens.harness.waitIdle();
    }
}

// Return in the first field leaves it only for a whole PIN: the digits typed after a Return on a
// short one stay where they were typed, and the dialog says why "Guardar" is disabled.
TEST(PinSetupScene, ReturnKeepsAShortPinInItsFieldAndTheReasonShows)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    Scene scene(screens);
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
    QQuickItem *first = scene.find(u"newPin"_s);
    QQuickItem *second = scene.find(u"repeatedPin"_s);
    QQuickItem *reason = scene.find(u"pinReason"_s);
    QQuickItem *save = scene.find(u"savePin"_s);
    ASSERT_TRUE(first && second && reason && save);
    // Focus starts in the first field when the dialog opens.
    ASSERT_TRUE(first->hasActiveFocus());
    EXPECT_FALSE(reason->isVisible()) << "nothing to say before anything is typed";

    // Clicks each character's key into the window, then settles once for the whole string.
    const auto type = [&](const char *digits) {
        for (const char *c = digits; *c; ++c)
            QTest::keyClick(scene.window(), *c);
        Scene::settle();
    };
    type("12");
    // Return with only two digits typed must leave focus in the first field.
    scene.press(Qt::Key_Return);
    EXPECT_TRUE(first->hasActiveFocus()) << "Return left a field with two digits";
    // These digits join the first two, so the first field reads 1234 and the second stays empty.
    type("34");
    EXPECT_EQ(first->property("text").toString(), u"1234"_s);
    EXPECT_EQ(second->property("text").toString(), QString());
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->property("text").toString(), u"Repite el PIN en el segundo campo para guardarlo."_s);

    // With four digits, Return moves focus to the repeat field.
    scene.press(Qt::Key_Return);
    EXPECT_TRUE(second->hasActiveFocus()) << "a whole PIN goes on to the repeat";
    // 1243 differs from 1234, so saving stays disabled and the reason names the mismatch.
    type("1243");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(reason->property("text").toString(), u"Los dos PIN no coinciden."_s);
    // Return on a mismatched repeat keeps focus there and leaves the dialog open.
    scene.press(Qt::Key_Return);
    EXPECT_TRUE(second->hasActiveFocus());
    EXPECT_TRUE(dialog->property("opened").toBool()) << "nothing saved";
    QMetaObject::invokeMethod(dialog, "close");
    Scene::settle(100ms);
    screens.harness.waitIdle();
}

} // namespace

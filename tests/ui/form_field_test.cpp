// The text field: no outline whether focused or not, and a label that rests inside the empty
// field and floats to its top edge, at the start, while the field is focused or holds a text.
#include "ui/app/app_services.h"

#include "support/qml_components.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FormField, TheLabelFloatsWhileFocusedOrFilledAndNoLineIsDrawn)
{
    // The services are built with no inputs. Only the QML types they register are needed to create
    // FormField.
    AppServices services{UiServices::Inputs{}};
    test_support::QmlComponents qml(services);
    QObject *scene = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Item {
            width: 300
            height: 200
            FormField { objectName: "labelled"; y: 40; width: 240; label: "Servidor"; placeholderText: "http://" }
            FormField { objectName: "plain"; y: 120; width: 240; placeholderText: "usuario" }
        })");
    ASSERT_TRUE(scene);
    QQuickWindow window;
    window.resize(300, 200);
    // The created item is put in a real shown window. Without it, forceActiveFocus and the label's
    // layout would have no window to act in.
    qobject_cast<QQuickItem *>(scene)->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto *field = scene->findChild<QQuickItem *>(u"labelled"_s);
    auto *plain = scene->findChild<QQuickItem *>(u"plain"_s);
    ASSERT_TRUE(field && plain);
    auto *label = field->findChild<QQuickItem *>(u"label"_s);
    // The background item holds the border whose width is checked to be 0 in every state.
    auto *fill = field->property("background").value<QQuickItem *>();
    ASSERT_TRUE(label && fill);
    // The hint counts as shown only while its placeholder colour is not fully transparent.
    const auto hintShown = [](QQuickItem *f) { return f->property("placeholderTextColor").value<QColor>().alpha() > 0; };

    struct Case
    {
        const char *what;
        bool focused;
        QString text;
        bool floating;
    };
    const Case cases[] = {
        {"empty", false, {}, false},
        {"focused", true, {}, true},
        {"filled", false, u"http://tv.example"_s, true},
        {"emptied again", false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The text is set before the focus changes, so each case observes the state after both.
        field->setProperty("text", c.text);
        if (c.focused)
            field->forceActiveFocus();
        else
            plain->forceActiveFocus();
        // The 250 ms spin lets the label's animated move finish before its position is read.
        test_support::spinFor(std::chrono::milliseconds(250)); // the label's move
        EXPECT_EQ(field->property("labelFloating").toBool(), c.floating);
        // The label keeps its x at the field's left padding in both places. Only its vertical
        // position changes.
        EXPECT_EQ(label->x(), field->property("leftPadding").toDouble()) << "at the start";
        if (c.floating)
            EXPECT_DOUBLE_EQ(label->y() + label->height() / 2, 0) << "on the top edge";
        else
            EXPECT_DOUBLE_EQ(label->y() + label->height() / 2, field->height() / 2) << "inside";
        // With a label, the hint shows only while the label floats, so the two never overlap
        // inside the empty field.
        EXPECT_EQ(hintShown(field), c.floating) << "the hint waits until the label is out of the way";
        EXPECT_EQ(fill->property("border").value<QObject *>()->property("width").toDouble(), 0);
    }
    // The field without a label, now focused and empty, must show its hint and still draw no
    // border line.
    plain->forceActiveFocus();
    EXPECT_TRUE(hintShown(plain)) << "without a label the hint always shows";
    EXPECT_EQ(plain->property("background").value<QQuickItem *>()->property("border").value<QObject *>()
                  ->property("width").toDouble(), 0) << "no line while focused";
}

// The PIN field is centred, which makes the style hide its hint while it has the focus: the hint
// shows whenever the field is empty, focused or not, and never over digits.
TEST(FormField, ThePinHintShowsWhileTheFieldIsEmpty)
{
    AppServices services{UiServices::Inputs{}};
    test_support::QmlComponents qml(services);
    QObject *scene = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Item {
            width: 300
            height: 200
            PinField { objectName: "pin"; y: 40 }
            FormField { objectName: "other"; y: 120; width: 240 }
        })");
    ASSERT_TRUE(scene);
    QQuickWindow window;
    window.resize(300, 200);
    qobject_cast<QQuickItem *>(scene)->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *pin = scene->findChild<QQuickItem *>(u"pin"_s);
    auto *other = scene->findChild<QQuickItem *>(u"other"_s);
    ASSERT_TRUE(pin && other);
    // The hint must be non-empty, or the count below would match every empty text item.
    const QString hint = pin->property("placeholderText").toString();
    ASSERT_FALSE(hint.isEmpty());
    // The texts showing the hint: drawn, in a colour that can be seen.
    const auto hintsShown = [&] {
        int shown = 0;
        for (QQuickItem *item : pin->findChildren<QQuickItem *>()) {
            // Any QQuickText under the pin field counts, however deep. It must be visible, show
            // the hint's exact text and have a colour with alpha above 0.
            if (item->inherits("QQuickText") && item->isVisible() && item->property("text").toString() == hint &&
                item->property("color").value<QColor>().alpha() > 0)
                ++shown;
        }
        return shown;
    };

    struct Case
    {
        const char *what;
        bool focused;
        QString text;
        int hints;
    };
    // Each case expects the number of visible hint texts: one while the field is empty, focused or
    // not, and none once digits are typed.
    const Case cases[] = {
        {"empty", false, {}, 1},
        {"empty and focused", true, {}, 1},
        {"typed and focused", true, u"12"_s, 0},
        {"typed", false, u"12"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pin->setProperty("text", c.text);
        if (c.focused)
            pin->forceActiveFocus();
        else
            other->forceActiveFocus();
        // The 30 ms spin lets the focus and text changes reach the drawn items before counting.
        test_support::spinFor(std::chrono::milliseconds(30));
        EXPECT_EQ(hintsShown(), c.hints);
    }
}

} // namespace

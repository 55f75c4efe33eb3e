// The form factor scope: readers take the value of the nearest scope above them, follow a move
// under another scope, and hear of a change only when the value they read differs; the program's
// window gives the desktop to every page.
#include "scene.h"

#include "ui/app/form_factor_scope.h"

#include "support/qml_components.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

FormFactorScope *scopeOf(QObject *object)
{
    return qobject_cast<FormFactorScope *>(qmlAttachedPropertiesObject<FormFactorScope>(object));
}

TEST(FormFactorScope, ReadersTakeTheNearestScopeAndHearOnlyOfChanges)
{
    Screens screens;
    test_support::QmlComponents qml(*screens.services);
    QObject *root = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Item {
            FormFactorScope.formFactor: FormFactor.Phone
            Item {
                objectName: "reader"
                property int seen: FormFactorScope.formFactor
                property int told: 0
                onSeenChanged: told++
            }
            Item {
                objectName: "inner"
                FormFactorScope.formFactor: FormFactor.Desktop
                Item {
                    objectName: "deep"
                    property bool desktop: FormFactorScope.desktop
                }
            }
        })");
    ASSERT_TRUE(root);
    auto *reader = root->findChild<QQuickItem *>(u"reader"_s);
    auto *inner = root->findChild<QQuickItem *>(u"inner"_s);
    auto *deep = root->findChild<QQuickItem *>(u"deep"_s);
    ASSERT_TRUE(reader && inner && deep);
    const auto seen = [&] { return reader->property("seen").toInt(); };
    const auto told = [&] { return reader->property("told").toInt(); };
    EXPECT_EQ(seen(), FormFactorEnum::Phone);
    EXPECT_TRUE(deep->property("desktop").toBool()) << "the nearest scope decides";

    FormFactorScope *top = scopeOf(root);
    top->setFormFactor(FormFactorEnum::Phone);
    EXPECT_EQ(told(), 0) << "the same value again is no change";
    top->setFormFactor(FormFactorEnum::Desktop);
    EXPECT_EQ(seen(), FormFactorEnum::Desktop);
    EXPECT_EQ(told(), 1);
    EXPECT_TRUE(deep->property("desktop").toBool());
    top->setFormFactor(FormFactorEnum::Phone);
    EXPECT_EQ(told(), 2);

    // Without a scope of its own the inner part takes the outer one.
    scopeOf(inner)->resetFormFactor();
    EXPECT_FALSE(deep->property("desktop").toBool());

    // Moved under another scope, a reader follows it once the move is over.
    scopeOf(inner)->setFormFactor(FormFactorEnum::Desktop);
    reader->setParentItem(inner);
    EXPECT_TRUE(test_support::waitUntil([&] { return seen() == FormFactorEnum::Desktop; }));
    EXPECT_EQ(told(), 3);

    // With no scope anywhere above, the program's only form.
    QQuickItem alone;
    EXPECT_EQ(scopeOf(&alone)->formFactor(), FormFactorEnum::Desktop);
}

TEST(FormFactorScope, TheWindowGivesEveryPageTheDesktop)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    screens.open(catalogueOf({{MediaKind::movie, u"Película"_s}}));
    Scene scene(screens);
    ASSERT_TRUE(scene.loaded());
    QQuickItem *home = nullptr;
    ASSERT_TRUE(test_support::waitUntil([&] { return (home = scene.find(u"homePage"_s)) != nullptr; }));
    EXPECT_TRUE(home->property("desktop").toBool());
    EXPECT_EQ(FormFactorScope::of(home), FormFactor::desktop);
}

} // namespace

// The components compiled ahead (a backdrop's blur and its effects module) compile on the
// engine's loading thread, not on the caller's, and end ready to be made, the effects' plug-in
// loaded: the home's first blur then costs the event loop only its making.
#include "ui/app/app_services.h"
#include "ui/app/ui_engine.h"

#include "support/wait_until.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool libraryLoaded(const QByteArray &name)
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

TEST(CompileAhead, TheBlurCompilesOffTheEventLoopAndEndsReady)
{
    AppServices services{UiServices::Inputs{}};
    QQmlEngine engine;
    ui_engine::prepare(engine, services);
    const QList<QQmlComponent *> components = ui_engine::compileAhead(engine);
    ASSERT_FALSE(components.isEmpty());
    for (QQmlComponent *component : components) {
        SCOPED_TRACE(component->url().toString().toStdString());
        EXPECT_EQ(component->status(), QQmlComponent::Loading) << "compiled on the calling thread";
        EXPECT_EQ(component->parent(), &engine);
    }
    for (QQmlComponent *component : components) {
        SCOPED_TRACE(component->url().toString().toStdString());
        ASSERT_TRUE(test_support::waitUntil([&] { return !component->isLoading(); }));
        EXPECT_TRUE(component->isReady()) << component->errorString().toStdString();
    }
    EXPECT_TRUE(libraryLoaded("libqtgraphicaleffectsplugin")) << "the effects' plug-in is not loaded";

    // What a page makes from it later is made at once, without compiling.
    QQmlComponent blur(&engine, u"qrc:/qt/qml/Palimor/Ui/widgets/HeroBlur.qml"_s);
    EXPECT_TRUE(blur.isReady()) << blur.errorString().toStdString();
    std::unique_ptr<QObject> made(blur.create());
    EXPECT_NE(made, nullptr);
}

} // namespace

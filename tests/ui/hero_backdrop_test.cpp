// The title backdrop: where the picture goes in its box, how a stand-in is drawn, and the layers
// without a picture.
#include "data/image_loader.h"
#include "ui/app/app_services.h"
#include "ui/widgets/art_image_provider.h"
#include "ui/widgets/hero_backdrop_model.h"

#include "support/qml_components.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(HeroBackdrop, PictureHeightAndShift)
{
    struct Case
    {
        double width;
        double height;
        bool wide;
        double pictureHeight;
        double pictureY;
    };
    const std::vector<Case> cases{
        {1200, 560, true, 560, 0},  {1200, 560, false, 560, 0}, {300, 560, true, 168.75, 117.375},
        {300, 560, false, 450, 22}, {800, 400, true, 400, 0},   {0, 560, true, 0, 168},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.wide ? " wide" : " stand-in"));
        // A fresh model per case keeps one case's width, height or wide flag from leaking into the
        // next.
        HeroBackdropModel model;
        model.setBoxWidth(c.width);
        model.setBoxHeight(c.height);
        model.setWide(c.wide);
        EXPECT_DOUBLE_EQ(model.pictureHeight(), c.pictureHeight);
        EXPECT_DOUBLE_EQ(model.pictureY(), c.pictureY);
        EXPECT_EQ(model.blurred(), !c.wide);
        EXPECT_DOUBLE_EQ(model.pictureOpacity(), c.wide ? 1.0 : 0.75);
    }
}

class HeroBackdropSceneTest : public ::testing::Test
{
protected:
    // The loader is declared before services so that it is constructed first and destroyed last,
    // because services keeps a pointer to it.
    ImageLoader loader;
    AppServices services{UiServices::Inputs{.images = &loader}};
    test_support::QmlComponents qml{services};
};

TEST_F(HeroBackdropSceneTest, SourceFollowsTheAddressAndTheClearedCaches)
{
    HeroBackdropModel model;
    model.setServices(&services);
    // Without an address, the source is empty.
    EXPECT_EQ(model.source(), QString());
    model.setUri(u"http://img.example.com/b.jpg"_s);
    EXPECT_EQ(model.source(), art_image_provider::source(u"http://img.example.com/b.jpg"_s, loader.generation()));
    const QString before = model.source();
    // Clearing the loader's caches changes its generation. The source carries that generation, so
    // it must change even though the address is the same.
    test_support::runTask(loader.clear());
    EXPECT_NE(model.source(), before);
    EXPECT_EQ(model.source(), art_image_provider::source(u"http://img.example.com/b.jpg"_s, loader.generation()));
}

TEST_F(HeroBackdropSceneTest, LayersWithAndWithoutAPicture)
{
    QObject *scene = qml.create(R"(
        import QtQuick
        import Palimor.Ui
        Item {
            property alias uri: backdrop.uri
            property alias wide: backdrop.wide
            HeroBackdrop { id: backdrop; objectName: "backdrop"; width: 300; height: 560 }
        })");
    ASSERT_TRUE(scene);
    auto *backdrop = scene->findChild<QQuickItem *>(u"backdrop"_s);
    ASSERT_TRUE(backdrop);
    const auto item = [&](const char16_t *name) {
        return backdrop->findChild<QQuickItem *>(QString::fromUtf16(name));
    };
    // With no address, only the fill and the two shades are visible, and the picture item stays
    // hidden.
    for (const char16_t *layer : {u"heroFill", u"heroSideShade", u"heroTopShade"})
        EXPECT_TRUE(item(layer)->isVisible()) << QString::fromUtf16(layer).toStdString();
    EXPECT_FALSE(item(u"heroPicture")->isVisible());
    EXPECT_EQ(item(u"heroBlur"), nullptr) << "no blur is made for a real backdrop";
    // The backdrop clips its picture to its box and is expected to be disabled.
    EXPECT_TRUE(backdrop->clip());
    EXPECT_FALSE(backdrop->isEnabled());

    scene->setProperty("uri", u"http://127.0.0.1:9/b.jpg"_s);
    // The picture item shows as soon as an address is set. Its size and position match the 300 ×
    // 560 wide model case.
    EXPECT_TRUE(item(u"heroPicture")->isVisible());
    EXPECT_DOUBLE_EQ(item(u"heroPicture")->height(), 168.75);
    EXPECT_DOUBLE_EQ(item(u"heroPicture")->y(), 117.375);
    EXPECT_EQ(item(u"heroTexture"), nullptr);

    // A stand-in is drawn only through the blur, which shows once its picture is there.
    scene->setProperty("wide", false);
    ASSERT_NE(item(u"heroTexture"), nullptr);
    ASSERT_NE(item(u"heroBlur"), nullptr);
    EXPECT_EQ(item(u"heroTexture")->property("sourceItem").value<QQuickItem *>(), item(u"heroPicture"));
    EXPECT_TRUE(item(u"heroTexture")->property("hideSource").toBool());
    EXPECT_DOUBLE_EQ(item(u"heroBlur")->property("deviation").toDouble(), 10);
    EXPECT_TRUE(item(u"heroBlur")->property("cached").toBool());
    EXPECT_DOUBLE_EQ(item(u"heroBlur")->opacity(), 0.75);
    EXPECT_DOUBLE_EQ(item(u"heroBlur")->height(), 450);

    // Back to a real backdrop: the blur goes, the picture shows itself again.
    scene->setProperty("wide", true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(item(u"heroPicture")->isVisible());
    EXPECT_EQ(item(u"heroTexture"), nullptr);
}

} // namespace

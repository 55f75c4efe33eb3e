// The video view on a real window: runs on a virtual X server with Mesa's software OpenGL and
// reads the drawn picture back.
#include "player/mpv_engine.h"

#include "player_test_support.h"
#include "support/run_task.h"

#include <QColor>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace std::chrono_literals;
using player_test::localSource;
using player_test::reaches;
using player_test::waitUntil;

namespace {

struct Probe
{
    int x;
    int y;
    QColor expected;
};

bool close(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48 &&
           std::abs(a.blue() - b.blue()) < 48;
}

std::string describe(const QImage &image, const std::vector<Probe> &probes)
{
    std::string text;
    for (const Probe &p : probes)
        text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") " +
                image.pixelColor(p.x, p.y).name().toStdString() + " wanted " +
                p.expected.name().toStdString() + "; ";
    return text;
}

class VideoViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        MpvEngine::Options options;
        options.audioOutput = false;
        options.cacheDir = m_cache.path();
        player = std::make_unique<MpvEngine>(options);
        m_qml.setInitialProperties(
            {{QStringLiteral("player"), QVariant::fromValue<QObject *>(player.get())}});
        m_qml.load(
            QUrl::fromLocalFile(QStringLiteral(PALIMOR_PLAYER_TEST_DIR "/video_window/VideoWindow.qml")));
        ASSERT_EQ(m_qml.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(m_qml.rootObjects().first());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    }

    void TearDown() override
    {
        if (player)
            test_support::runTask(player->dispose());
    }

    // Waits until every probe shows its colour; the last picture is kept for the message.
    bool shows(const std::vector<Probe> &probes)
    {
        return waitUntil(
            [&] {
                m_last = window->grabWindow();
                for (const Probe &p : probes) {
                    if (!close(m_last.pixelColor(p.x, p.y), p.expected))
                        return false;
                }
                return true;
            },
            15s);
    }
    std::string lastPicture(const std::vector<Probe> &probes) const { return describe(m_last, probes); }

    std::unique_ptr<MpvEngine> player;
    QQuickWindow *window = nullptr;

private:
    QTemporaryDir m_cache;
    QQmlApplicationEngine m_qml;
    QImage m_last;
};

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

} // namespace

TEST_F(VideoViewTest, DrawsThePictureTheRightWayRound)
{
    // Loading waits for the view's render context, so the open completes only once it is shown.
    test_support::runTask(player->open(localSource(QStringLiteral("bars.mp4"))), 15s);
    ASSERT_TRUE(reaches(*player, PlaybackStatus::playing));
    const std::vector<Probe> quarters = {
        {80, 60, kRed}, {240, 60, kGreen}, {80, 180, kBlue}, {240, 180, kWhite}};
    EXPECT_TRUE(shows(quarters)) << lastPicture(quarters);
}

TEST_F(VideoViewTest, FitFillAndStretch)
{
    window->resize(640, 240);
    test_support::runTask(player->open(localSource(QStringLiteral("bars.mp4"))), 15s);
    ASSERT_TRUE(reaches(*player, PlaybackStatus::playing));

    // The 4:3 picture in a wide view: bars at the sides, cropped top and bottom, or distorted.
    struct Case
    {
        VideoFit fit;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {VideoFit::fit, {{40, 120, kBlack}, {600, 120, kBlack}, {240, 60, kRed}, {400, 180, kWhite}}},
        {VideoFit::stretch, {{40, 60, kRed}, {600, 60, kGreen}, {40, 180, kBlue}, {600, 180, kWhite}}},
        // Scaled to the width: the middle half of the picture's height shows.
        {VideoFit::fill, {{40, 10, kRed}, {600, 10, kGreen}, {40, 230, kBlue}, {600, 230, kWhite}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(nameOf(c.fit).toString().toStdString());
        player->setFit(c.fit);
        EXPECT_EQ(player->fit(), c.fit);
        EXPECT_TRUE(shows(c.probes)) << lastPicture(c.probes);
    }
}

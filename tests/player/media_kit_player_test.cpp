// The engine on real libmpv with media made for the run: no picture and no sound are output,
// everything else (demuxing, decoding, the cache, the network) is real.
#include "player/media_kit_player.h"

#include "player_test_support.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using player_test::localSource;
using player_test::makeEngine;
using player_test::reaches;
using player_test::StatusLog;
using player_test::waitUntil;

TEST(MediaKitPlayerTest, LocalFilePlaysToTheEnd)
{
    auto engine = makeEngine();
    StatusLog statuses(*engine);
    test_support::runTask(engine->open(localSource(QStringLiteral("clip.mp4"))));
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::playing));
    EXPECT_TRUE(reaches(*engine, PlaybackStatus::ended));
    qDebug() << statuses.text() << engine->log();
}

/*
 * Tests PieceChannel, a queue of byte pieces with a byte capacity between a sender and a reader.
 * push adds a piece, and next takes one, or returns nullopt once the channel is closed and empty.
 * room gives a future that stays pending while the queue is over capacity. stopReading and abandon
 * both settle that future early.
 */
#include <gtest/gtest.h>

#include "core/net/piece_channel.h"
#include "support/qt_printers.h"

#include <QThreadPool>
#include <QtConcurrentRun>

TEST(PieceChannel, SenderWaitsUntilTheReaderHasCaughtUpToHalf)
{
    PieceChannel channel(10);
    channel.push("abcdef");
    EXPECT_TRUE(channel.room().isFinished()); // 6 of 10
    channel.push("ghijkl");
    // 12 bytes exceed the capacity of 10, so this future stays pending until next drains the
    // queue: 6 bytes left is not enough, 1 byte left releases it.
    QFuture<void> room = channel.room(); // 12 of 10
    EXPECT_FALSE(room.isFinished());
    EXPECT_EQ(channel.next(), QByteArray("abcdef"));
    EXPECT_FALSE(room.isFinished()); // 6 is more than half
    channel.push("m");
    EXPECT_EQ(channel.next(), QByteArray("ghijkl"));
    EXPECT_TRUE(room.isFinished());
    channel.close();
    EXPECT_EQ(channel.next(), QByteArray("m"));
    EXPECT_EQ(channel.next(), std::nullopt);
}

TEST(PieceChannel, ReaderThatStopsReleasesTheSenderAndDropsTheRest)
{
    PieceChannel channel(4);
    channel.push("abcdef");
    QFuture<void> room = channel.room();
    ASSERT_FALSE(room.isFinished());
    channel.stopReading();
    EXPECT_TRUE(room.isFinished());
    channel.push("ghijkl");
    EXPECT_TRUE(channel.room().isFinished());
    channel.close();
    EXPECT_EQ(channel.next(), std::nullopt);
}

TEST(PieceChannel, AbandonedChannelEndsAWaitingReaderAndAWaitingSender)
{
    PieceChannel channel(4);
    QThreadPool pool;
    // The reader waits for a piece that never comes.
    QFuture<std::optional<QByteArray>> waiting = QtConcurrent::run(&pool, [&] {
        std::optional<QByteArray> first = channel.next();
        return first ? channel.next() : first;
    });
    channel.push("abcdef");
    QFuture<void> room = channel.room();
    channel.abandon();
    EXPECT_EQ(waiting.result(), std::nullopt);
    EXPECT_TRUE(room.isFinished());
    EXPECT_TRUE(channel.abandoned());
}

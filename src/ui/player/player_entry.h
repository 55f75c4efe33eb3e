#pragma once

#include "core/models/playback_source.h"
#include "state/epg_key.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// One playable thing as the player page needs it. Whoever builds it decides what its callbacks
// record.
struct PlayerEntry
{
    // Guide key of a live channel; none for everything else.
    std::optional<EpgKey> epgKey;
    // First line of the top bar.
    QString title;
    // Second line of the top bar.
    std::optional<QString> subtitle;
    PlaybackSource source;
    // The id of the item played (a channel, a film, an episode); empty when it has none.
    QString itemId;
    // Position and duration in seconds.
    std::function<void(double position, double duration)> onProgress;
    // Called once when the media played to its end.
    std::function<void()> onFinished;
};

// The list behind the page: the visible channels of a list, or the episodes of a season.
struct PlayerQueue
{
    // Number of positions, 1 or more.
    int count = 1;
    // Position of the entry the page starts with.
    int index = 0;
    // The name shown for a position (previous and next buttons, next-episode card, zapping).
    std::function<QString(int position)> labelAt;
    // Prepares the entry of a position; none when it cannot be prepared.
    std::function<QCoro::Task<std::optional<PlayerEntry>>(int position)> entryAt;
};

// What a player page is opened with, fixed for its lifetime.
struct PlayerPageParams
{
    PlayerEntry entry;
    std::optional<PlayerQueue> queue;
    // How many seconds before the end the next-episode card shows.
    double nextEpisodeLeadSeconds = 60;
};

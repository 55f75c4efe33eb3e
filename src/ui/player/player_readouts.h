#pragma once

#include "player/player_enums.h"

#include <QList>
#include <QString>

#include <chrono>

class PlayerEngine;

// The texts the player page shows about what plays: times, the quality, the status and the
// signal-health rows.
namespace player_readouts {

// "MM:SS" under an hour, else "H:MM:SS"; whole seconds.
QString clock(std::chrono::milliseconds duration);

// The chosen quality's height ("720p"), or "Automática" while there is a choice and the picture's
// height, joined by " · "; empty when neither applies.
QString qualityValue(const PlayerEngine &engine);

QString statusName(PlaybackStatus status);
QString fitName(VideoFit fit);

struct HealthRow
{
    QString label;
    QString value;
};

// The rows of the signal-health overlay. `position` is where playback is: the buffer row shows
// how much is buffered ahead of it.
QList<HealthRow> healthRows(const PlayerEngine &engine, PlaybackStatus status,
                            std::chrono::milliseconds position);

} // namespace player_readouts

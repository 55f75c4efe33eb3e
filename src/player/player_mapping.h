#pragma once

#include "player/media_track.h"
#include "player/quality_option.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// One entry of libmpv's "track-list", as far as the engine reads it.
struct MpvTrack
{
    QString id;
    QString type; // "video", "audio" or "sub"
    QString title;
    QString lang;
    std::optional<qint64> height;  // "demux-h"
    std::optional<qint64> bitrate; // "demux-bitrate"
};

// How libmpv's track list becomes the tracks and qualities the user chooses from.
namespace player_mapping {

// The title, trimmed, when not empty; else the language code, trimmed; else "Pista " and index + 1.
QString trackTitle(qsizetype index, QStringView language, QStringView title);

// The real tracks of a type ("audio", "sub") in libmpv's order.
QList<MediaTrack> mediaTracks(const QList<MpvTrack> &tracks, QStringView type);

// The video tracks with a known height, highest first (then by bit rate); empty when fewer than two.
QList<QualityOption> qualities(const QList<MpvTrack> &tracks);

// The chosen video track when it is one of the offered qualities.
std::optional<QString> chosenQuality(QStringView selectedVideoId, const QList<QualityOption> &offered);

} // namespace player_mapping

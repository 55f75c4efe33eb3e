/*
 * Gives each playback status and each video fit a fixed lowercase name for logs and test messages.
 * A value outside the listed enumerators falls out of its switch to "?".
 */
#include "player/player_enums.h"

QStringView nameOf(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::idle:
        return u"idle";
    case PlaybackStatus::loading:
        return u"loading";
    case PlaybackStatus::playing:
        return u"playing";
    case PlaybackStatus::paused:
        return u"paused";
    case PlaybackStatus::buffering:
        return u"buffering";
    case PlaybackStatus::ended:
        return u"ended";
    case PlaybackStatus::failed:
        return u"failed";
    }
    // Reached only by a status cast from an integer that matches no enumerator.
    return u"?";
}

QStringView nameOf(VideoFit fit)
{
    switch (fit) {
    case VideoFit::fit:
        return u"fit";
    case VideoFit::fill:
        return u"fill";
    case VideoFit::stretch:
        return u"stretch";
    }
    return u"?";
}

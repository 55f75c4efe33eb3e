#pragma once

#include "core/models/playback_request.h"
#include "core/models/playback_source.h"

// What is recorded in the history and what the player opens, for one playback. Both share the
// address to play and the start position; the request keeps the stream's own address in
// `remoteURL` when an offline copy is played.
struct PlaybackJob
{
    PlaybackRequest request;
    PlaybackSource source;
};

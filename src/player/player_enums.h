#pragma once

#include <QStringView>

// The engine's coarse state, in this order.
enum class PlaybackStatus {
    idle,    // nothing opened
    loading, // opening, nothing decoded yet
    playing,
    paused,
    buffering, // waiting for data
    ended,     // reached the end
    failed,    // playing the source failed
};

// How the picture fills the view, in this order.
enum class VideoFit {
    fit,     // whole picture visible, letterboxed
    fill,    // fills the view, cropping
    stretch, // fills the view, distorting
};

// The value's name, for logs and test messages.
QStringView nameOf(PlaybackStatus status);
QStringView nameOf(VideoFit fit);

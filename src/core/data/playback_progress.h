#pragma once

// When a playback's position counts: what the history keeps and when a title counts as watched.
namespace playback_progress {

// Media of a minute or less leave no resume point and are never watched by their progress.
inline bool counts(double durationSeconds)
{
    return durationSeconds > 60;
}

// Played to (nearly) its end: more than 95 % of media over a minute. Both limits are strict: a
// one-minute clip, or exactly 95 %, does not count; a NaN on either side is no progress.
inline bool isFinished(double positionSeconds, double durationSeconds)
{
    return counts(durationSeconds) && positionSeconds / durationSeconds > 0.95;
}

} // namespace playback_progress

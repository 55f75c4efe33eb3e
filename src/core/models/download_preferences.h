#pragma once

#include "core/util/json_fwd.h"
#include "core/util/value_equality.h"

#include <QtGlobal>

#include <tuple>

// The user's choices for offline downloads, kept in "download-settings.json".
struct DownloadPreferences : ValueEquality<DownloadPreferences>
{
    static constexpr int kMinEpisodesAhead = 1;
    static constexpr int kMaxEpisodesAhead = 5;
    static constexpr int kMinSimultaneous = 1;
    static constexpr int kMaxSimultaneous = 3;
    static constexpr double kMinLimitGB = 5;
    static constexpr double kMaxLimitGB = 500;

    bool smartEnabled = true;
    int episodesAhead = 2;
    bool deleteWatched = true;
    // Download slots.
    int simultaneous = 2;
    // Storage limit in decimal gigabytes (10^9 bytes).
    double limitGB = 20.0;
    // Kept in the file only: every download may use any network.
    bool wifiOnly = true;

    auto props() const
    {
        return std::tie(smartEnabled, episodesAhead, deleteWatched, simultaneous, limitGB, wifiOnly);
    }

    // The limit in bytes, to the nearest whole number.
    qint64 limitBytes() const;

    // Takes every key that holds the right kind of value, within its range; anything else keeps
    // the current value. A value that is not an object changes nothing.
    void read(const json::Value &value);
    void toJson(json::Writer &w) const;
};

#pragma once

#include "core/util/ordered_map.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <chrono>
#include <optional>
#include <tuple>

// What the engine opens: built once per playback attempt and never changed (a changed address
// makes a new source).
struct PlaybackSource : ValueEquality<PlaybackSource>
{
    using Headers = OrderedMap<QString, QString>;

    // A stream address, a direct file address of the playlist or the file address of an offline copy.
    Uri url;
    // Sent with every request of this source; absent or empty means the engine's default.
    std::optional<QString> userAgent;
    // Live channel or radio station.
    bool isLive = false;
    // Where playback starts; zero plays from the beginning.
    std::chrono::milliseconds start{0};
    // Read-ahead wanted for on-demand sources; ignored for live ones.
    double bufferSeconds = 30;
    // Tried once when everything else failed (live Xtream channels: the other container format).
    std::optional<Uri> fallbackUrl;
    // Extra request headers, name to value, in the order they are sent.
    Headers headers;

    auto props() const
    {
        return std::tuple<const Uri &, const std::optional<QString> &, const bool &, qint64, const double &,
                          const std::optional<Uri> &, const Headers &>(url, userAgent, isLive, start.count(),
                                                                       bufferSeconds, fallbackUrl, headers);
    }

    // The same source at another address: user agent, live flag, start and read-ahead are kept;
    // the headers are the given ones (none when omitted) and there is no fallback address.
    PlaybackSource withUrl(const Uri &address, Headers newHeaders = {}) const;

    // True for an address of a file on this machine (an offline copy).
    bool isLocalFile() const;
};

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
    // The address may be a file on this machine: one of the program's offline copies, or an item
    // of a local-file list the user chose. Without it the engine opens network addresses only.
    bool localFileAllowed = false;
    // The password of the playlist the address belongs to: the engine masks it in every address
    // its log and errors quote.
    std::optional<QString> password;

    auto props() const
    {
        return std::tuple<const Uri &, const std::optional<QString> &, const bool &, qint64, const double &,
                          const std::optional<Uri> &, const Headers &, const bool &,
                          const std::optional<QString> &>(url, userAgent, isLive, start.count(),
                                                          bufferSeconds, fallbackUrl, headers,
                                                          localFileAllowed, password);
    }

    // The same source at another address: user agent, live flag, start, read-ahead and password
    // are kept; the headers are the given ones (none when omitted), there is no fallback address,
    // and the new address may not be a local file.
    PlaybackSource withUrl(const Uri &address, Headers newHeaders = {}) const;

    // True for an address of a file on this machine (an offline copy).
    bool isLocalFile() const;
};

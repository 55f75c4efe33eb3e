#pragma once

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "core/models/playback_source.h"

class HostFallback;

// A failing stream's address probed by hand: the end of its redirect chain and, for plain http
// on a host only the DNS-over-HTTPS fallback could find, the numeric address with a Host header.
namespace stream_rescue {

struct Limits
{
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds head{15'000};
};

// A corrected source, or none when the probe found nothing to change. Never fails.
// `fallback` is the process's DNS fallback (none: no address rewrite).
QCoro::Task<std::optional<PlaybackSource>>
rescueSource(PlaybackSource source, std::shared_ptr<HostFallback> fallback, Limits limits = {});

} // namespace stream_rescue

/*
 * Derives a playback source for a new address and checks whether a source is a local file.
 */
#include "core/models/playback_source.h"

#include "core/util/address_policy.h"

PlaybackSource PlaybackSource::withUrl(const Uri &address, Headers newHeaders) const
{
    PlaybackSource next;
    next.url = address;
    next.userAgent = userAgent;
    next.isLive = isLive;
    next.start = start;
    next.bufferSeconds = bufferSeconds;
    // The new headers replace the old ones; the other copied settings carry over unchanged.
    next.headers = std::move(newHeaders);
    next.password = password;
    return next;
}

bool PlaybackSource::isLocalFile() const
{
    return address_policy::isLocalFile(url);
}

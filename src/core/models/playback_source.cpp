#include "core/models/playback_source.h"

PlaybackSource PlaybackSource::withUrl(const Uri &address, Headers newHeaders) const
{
    PlaybackSource next;
    next.url = address;
    next.userAgent = userAgent;
    next.isLive = isLive;
    next.start = start;
    next.bufferSeconds = bufferSeconds;
    next.headers = std::move(newHeaders);
    return next;
}

bool PlaybackSource::isLocalFile() const
{
    return !url.hasScheme() || url.scheme() == u"file";
}

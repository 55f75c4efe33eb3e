/*
 * Builds the playback job for a downloaded file. The request copies the download record's identity
 * and episode fields and takes its resume point from the optional history entry. The source points
 * at the same local file address. That source starts at the resume point with a 30-second buffer
 * and is allowed to open local files.
 */
#include "state/offline_job.h"

#include <QUrl>

#include <cmath>

namespace offline_job {

PlaybackJob jobOf(const DownloadRecord &record, const QString &filePath,
                  const std::optional<RecentEntry> &history)
{
    // The path becomes a fully encoded file URL; if it does not parse, both request and source get
    // an empty Uri.
    const Uri address =
        Uri::parse(QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)).value_or(Uri());
    PlaybackJob job;
    PlaybackRequest &r = job.request;
    r.url = address;
    // For series "Foo", season 2, episode 5 this gives "Foo · T2E5"; a missing season or episode
    // shows as 0.
    r.title = record.seriesName ? *record.seriesName + QStringLiteral(" · T") +
                                      QString::number(record.seasonNumber.value_or(0)) + u'E' +
                                      QString::number(record.episodeNumber.value_or(0))
                                : record.title;
    r.kind = record.kind;
    r.subtitle = record.subtitle;
    r.isLive = false;
    if (history)
        r.resumeSeconds = history->position;
    r.progressKey = record.id;
    r.playlistID = record.playlistID;
    r.itemID = record.itemID;
    r.logo = record.logo;
    r.seriesItemID = record.seriesItemID;
    r.seasonNumber = record.seasonNumber;
    r.episodeNumber = record.episodeNumber;
    r.remoteURL = record.remoteURL;

    PlaybackSource &s = job.source;
    s.url = address;
    s.isLive = false;
    // Seconds become rounded milliseconds, so 12.3456 s starts at 12346 ms; without history both
    // start at 0 and resumeSeconds stays unset.
    s.start = std::chrono::milliseconds(history ? std::llround(history->position * 1000) : 0);
    s.bufferSeconds = 30;
    // The program's own file in its downloads folder.
    s.localFileAllowed = true;
    return job;
}

} // namespace offline_job

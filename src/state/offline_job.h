#pragma once

#include "core/models/download_record.h"
#include "core/models/recent_entry.h"
#include "state/playback_job.h"

#include <QString>

#include <optional>

namespace offline_job {

// The job that plays a downloaded file from where the user left it; progress goes under the
// download's record id, and the smart downloads know the episode from the record.
PlaybackJob jobOf(const DownloadRecord &record, const QString &filePath,
                  const std::optional<RecentEntry> &history);

} // namespace offline_job

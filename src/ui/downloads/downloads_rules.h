#pragma once

#include "core/models/download_record.h"
#include "core/models/recent_entry.h"

#include <QList>
#include <QString>

#include <optional>

// What the downloads page shows of the download manager's records. All pure.
namespace downloads_rules {

// "Serie · T1 · E2" for an episode with a series name, else the record's title.
QString displayName(const DownloadRecord &record);

// The status line of a row in progress ("12 MB de 300 MB · 4 % · 2 min restantes"). A queued
// record that waits for another try says so, with why (`retryReason`, stored in Spanish).
QString statusLine(const DownloadRecord &record, const std::optional<QString> &retryReason = std::nullopt);

// "1 título", "3 títulos" (the words translated).
QString titlesCount(qsizetype count);
// "2.5 MB de 20 GB · 1 título"
QString storageLine(qint64 bytesOnDisk, double limitGB, qsizetype finished);
// The share of the limit in use, within 0..1.
double storageFraction(qint64 bytesOnDisk, double limitGB);
// "20 GB"
QString limitText(double limitGB);

// The finished downloads grouped by series: records without a series name stand alone, records
// with the same series name (of any playlist) share a group. Groups follow their newest record;
// a group's records go by season and episode.
struct Group
{
    std::optional<QString> seriesName;
    QList<DownloadRecord> records;
};
QList<Group> groups(const QList<DownloadRecord> &finishedNewestFirst);

// The line under a ready title: "Viendo · 40 % · 2.5 MB", "Visto · 2.5 MB", "Sin ver · 2.5 MB".
QString readyLine(const DownloadRecord &record, const std::optional<RecentEntry> &history, bool watched);

} // namespace downloads_rules

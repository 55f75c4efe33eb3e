/*
 * Turns download records into the strings and groupings the downloads page shows: row names,
 * status lines, storage use and the line under a finished title. Each function reads only its
 * arguments and returns a new value. Sizes, speeds and durations are formatted by DownloadManager,
 * and words are translated through localized. groups buckets finished records by series and then
 * orders each bucket.
 */
#include "ui/downloads/downloads_rules.h"

#include "core/l10n/localized.h"
#include "data/download_manager.h"

#include <algorithm>
#include <cmath>

namespace downloads_rules {

namespace {

QString percentOf(double fraction)
{
    return QString::number(qint64(std::llround(fraction * 100)));
}

} // namespace

QString displayName(const DownloadRecord &record)
{
    if (record.seriesName)
        return *record.seriesName + QStringLiteral(" · ") + record.shortTitle();
    return record.title;
}

QString statusLine(const DownloadRecord &record, const std::optional<QString> &retryReason)
{
    switch (record.state) {
    case DownloadState::queued:
        if (retryReason)
            return localized::tr(u"Reintentando…") + u' ' + localized::trStored(*retryReason);
        return localized::tr(record.smart ? u"En cola · la pidió la descarga inteligente" : u"En cola");
    case DownloadState::preparing:
        return localized::tr(u"Comprobando el archivo…");
    case DownloadState::downloading: {
        // A total of zero or less means the size is unknown. No fraction or remaining time can be
        // worked out, so only the speed is added, when there is one.
        if (record.totalBytes <= 0) {
            QString line = localized::tr(u"Descargando…");
            if (record.speed)
                line += QStringLiteral(" · ") + DownloadManager::formatSpeed(*record.speed);
            return line;
        }
        QString line = DownloadManager::format(record.receivedBytes) + u' ' + localized::tr(u"de") + u' ' +
                       DownloadManager::format(record.totalBytes) + QStringLiteral(" · ") +
                       percentOf(record.progress()) + QStringLiteral(" %");
        // A positive speed is required so the division never divides by zero. Bytes left are
        // floored at 0, so a received count above the total gives 0 rather than a negative time.
        // The quotient is rounded before formatting: 150,000,000 bytes left at a speed of
        // 2,000,000 gives 75.
        if (record.speed && *record.speed > 0) {
            const double left = double(std::max<qint64>(0, record.totalBytes - record.receivedBytes)) / *record.speed;
            line += QStringLiteral(" · ") + DownloadManager::formatDuration(double(std::llround(left))) + u' ' +
                    localized::tr(u"restantes");
        }
        return line;
    }
    case DownloadState::paused:
        return localized::tr(u"En pausa") + QStringLiteral(" · ") + percentOf(record.progress()) + QStringLiteral(" %");
    case DownloadState::done:
        return localized::tr(u"Descargado");
    case DownloadState::failed:
        return record.errorText ? localized::trStored(*record.errorText) : localized::tr(u"Falló la descarga");
    }
    return {};
}

QString titlesCount(qsizetype count)
{
    return localized::count(count, u"título", u"títulos");
}

QString limitText(double limitGB)
{
    return QString::number(qint64(std::llround(limitGB))) + QStringLiteral(" GB");
}

QString storageLine(qint64 bytesOnDisk, double limitGB, qsizetype finished)
{
    return DownloadManager::format(bytesOnDisk) + u' ' + localized::tr(u"de") + u' ' + limitText(limitGB) +
           QStringLiteral(" · ") + titlesCount(finished);
}

double storageFraction(qint64 bytesOnDisk, double limitGB)
{
    const double limit = limitGB * 1'000'000'000.0;
    // The comparison is negated so that zero, negative and NaN limits all return 0 instead of
    // dividing. The limit is counted in decimal gigabytes, so 5 GB on disk against a 20 GB limit
    // gives 0.25.
    if (!(limit > 0))
        return 0;
    return std::clamp(double(bytesOnDisk) / limit, 0.0, 1.0);
}

QList<Group> groups(const QList<DownloadRecord> &finishedNewestFirst)
{
    QList<Group> out;
    // The input is newest first, so each group is created where its newest record stands, and the
    // groups keep that order.
    for (const DownloadRecord &record : finishedNewestFirst) {
        if (record.seriesName) {
            const auto found = std::find_if(out.begin(), out.end(),
                                            [&](const Group &g) { return g.seriesName == record.seriesName; });
            if (found != out.end()) {
                found->records.append(record);
                continue;
            }
        }
        out.append(Group{record.seriesName, {record}});
    }
    for (Group &group : out) {
        // Records are ordered by season times 1000 plus episode, with a missing number counting as
        // 0. S2E3 gives 2003 and so sorts after S1E40, which gives 1040. stable_sort keeps records
        // with equal keys in newest-first order.
        std::stable_sort(group.records.begin(), group.records.end(), [](const DownloadRecord &a, const DownloadRecord &b) {
            return a.seasonNumber.value_or(0) * 1000 + a.episodeNumber.value_or(0) <
                   b.seasonNumber.value_or(0) * 1000 + b.episodeNumber.value_or(0);
        });
    }
    return out;
}

QString readyLine(const DownloadRecord &record, const std::optional<RecentEntry> &history, bool watched)
{
    const QString size = DownloadManager::format(record.totalBytes);
    // A title counts as being watched only above 1 percent of history progress. At or below that,
    // it shows as watched or unwatched instead.
    if (history && history->progress() > 0.01)
        return localized::tr(u"Viendo") + QStringLiteral(" · ") + percentOf(history->progress()) +
               QStringLiteral(" % · ") + size;
    return localized::tr(watched ? u"Visto" : u"Sin ver") + QStringLiteral(" · ") + size;
}

} // namespace downloads_rules

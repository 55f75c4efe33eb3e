/*
 * Turns libmpv's track list into the audio or subtitle tracks and the video qualities the user
 * picks from. The "auto" and "no" entries are dropped first. Track titles fall back from title to
 * language to a numbered label. chosenQuality marks the current video selection only when it is
 * one of the offered qualities.
 */
#include "player/player_mapping.h"

#include "core/l10n/localized.h"
#include "core/util/text.h"

#include <algorithm>

namespace player_mapping {

namespace {

// libmpv lists "auto" and "no" ahead of the real tracks of each type.
bool isReal(const MpvTrack &track)
{
    return track.id != u"auto" && track.id != u"no";
}

} // namespace

QString trackTitle(qsizetype index, QStringView language, QStringView title)
{
    QString text = text::trimmed(title);
    if (!text.isEmpty())
        return text;
    text = text::trimmed(language);
    if (!text.isEmpty())
        return text;
    // index + 1 makes the count start at 1, so the first unnamed track is numbered 1.
    return localized::tr(u"Pista") + u' ' + QString::number(index + 1);
}

QList<MediaTrack> mediaTracks(const QList<MpvTrack> &tracks, QStringView type)
{
    QList<MediaTrack> out;
    for (const MpvTrack &track : tracks) {
        if (track.type != type || !isReal(track))
            continue;
        // out.size() is the position among the tracks of this type already kept, not in libmpv's
        // full list. The first real audio track gets index 0 even though "auto" and "no" precede
        // it.
        out.append(MediaTrack{.id = track.id, .title = trackTitle(out.size(), track.lang, track.title)});
    }
    return out;
}

QList<QualityOption> qualities(const QList<MpvTrack> &tracks)
{
    QList<QualityOption> out;
    for (const MpvTrack &track : tracks) {
        if (track.type != u"video" || !isReal(track) || track.height.value_or(0) < 1)
            continue;
        out.append(QualityOption{.id = track.id, .height = *track.height, .bitrate = track.bitrate});
    }
    // A single height gives no choice, so one usable video track or none yields an empty list.
    if (out.size() < 2)
        return {};
    std::stable_sort(out.begin(), out.end(), [](const QualityOption &a, const QualityOption &b) {
        if (a.height != b.height)
            return a.height > b.height;
        // Equal heights put the higher bit rate first, with a missing bit rate counted as 0.
        // stable_sort keeps libmpv's order among full ties.
        return a.bitrate.value_or(0) > b.bitrate.value_or(0);
    });
    return out;
}

std::optional<QString> chosenQuality(QStringView selectedVideoId, const QList<QualityOption> &offered)
{
    // "auto" means libmpv picks the track itself, so no quality is marked. An id missing from the
    // offered list gives none as well.
    if (selectedVideoId == u"auto")
        return std::nullopt;
    for (const QualityOption &option : offered) {
        if (option.id == selectedVideoId)
            return option.id;
    }
    return std::nullopt;
}

} // namespace player_mapping

#pragma once

#include "core/models/enums.h"
#include "core/util/clock.h"
#include "core/util/instant.h"
#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// Where one offline download stands.
enum class DownloadState {
    // Waits for a download slot or for the download facility to start it.
    queued,
    // Starting a task, and the check of a finished file.
    preparing,
    downloading,
    // Stopped; can resume.
    paused,
    // A verified file on disk.
    done,
    // Needs the user: retry or delete.
    failed
};

template <>
struct EnumInfo<DownloadState>
{
    static constexpr std::string_view typeName = "DownloadState";
    static constexpr std::array values{DownloadState::queued,      DownloadState::preparing,
                                       DownloadState::downloading, DownloadState::paused,
                                       DownloadState::done,        DownloadState::failed};
    static constexpr std::array<std::string_view, 6> names{"queued", "preparing", "downloading",
                                                           "paused", "done",      "failed"};
    static constexpr auto wires = names;
    static constexpr DownloadState fallback = DownloadState::failed;
};

// One downloaded or downloading movie or episode, as kept in "downloads.json". `remoteURL` is kept
// with its credentials masked; the download manager completes it when it downloads.
struct DownloadRecord : ValueEquality<DownloadRecord>
{
    QString id; // playlist id, "|", item id
    QString playlistID;
    QString itemID; // episodes: "episode-" + the source's episode id
    MediaKind kind = MediaKind::movie;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> seriesItemID;
    std::optional<QString> seriesName;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;
    Uri remoteURL;
    QString fileName; // in the "Downloads" folder
    std::optional<Uri> logo;
    std::optional<double> durationSeconds;
    qint64 totalBytes = 0;
    qint64 receivedBytes = 0;
    DownloadState state = DownloadState::queued;
    std::optional<QString> errorText; // the user-facing reason of the last failure
    Instant addedAt = Clock::system().now();
    std::optional<Instant> finishedAt;
    bool smart = false; // queued by the smart downloads rather than by the user
    bool pendingDeletion = false;
    std::optional<double> speed; // bytes per second; never stored

    auto props() const
    {
        return std::tie(id, playlistID, itemID, kind, title, subtitle, seriesItemID, seriesName, seasonNumber,
                        episodeNumber, remoteURL, fileName, logo, durationSeconds, totalBytes, receivedBytes,
                        state, errorText, addedAt, finishedAt, smart, pendingDeletion, speed);
    }

    // The record id of an item of a playlist.
    static QString makeId(const QString &playlistID, const QString &itemID);

    // receivedBytes / totalBytes within 0..1; 0 while the total is unknown.
    double progress() const;
    // "T2 · E5" when both numbers are known, else the title.
    QString shortTitle() const;

    void toJson(json::Writer &w) const;
    // None when the value is not an object, "id" is not a string or "remoteURL" is not an address.
    // `now` stands in for an unreadable "addedAt".
    static std::optional<DownloadRecord> fromJson(const json::Value &value, Instant now);
};

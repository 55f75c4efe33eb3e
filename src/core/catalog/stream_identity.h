#pragma once

#include "core/models/media_item.h"
#include "core/util/uri.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

// Which stream a kept address (a history line's, a download's) stands for, and whether that is a
// given item's. Ids of parsed lists are running numbers, so after the provider changes the list an
// id may name another title or none: what the user kept under an id belongs to the item holding
// that id now only when the stream is the same.
//
// Kept addresses have their credentials masked and a catalogue's addresses may have fewer masks,
// so addresses are compared in the form both sides can give: each masked by the same masker (the
// playlist's, UserData::maskedAddress). Items an Xtream account plays are built from their
// stream id, so for them the stream id the address names is compared instead (the server may move).
namespace stream_identity {

// What an Xtream stream address names: its kind segment ("live", "movie", "series" or "vod";
// empty for the form "/<user>/<password>/<id>") and the stream id, its file name without the
// extension.
struct AccountStream
{
    QString kind;
    QString id;
};
std::optional<AccountStream> accountStream(const Uri &address);

using Masker = std::function<Uri(const Uri &)>;

// Whether the kept address is the item's own stream. An empty address tells nothing and counts as
// the item's (records of old versions carry none).
bool isOwnAddress(const MediaItem &item, const Uri &kept, const Masker &mask);

// Whether the kept address is the stream of the Xtream episode with this id.
bool isEpisodeAddress(const QString &episodeId, const Uri &kept);

// Whether two kept addresses stand for the same stream; an empty one tells nothing and counts as
// the same.
bool sameStream(const Uri &a, const Uri &b, const Masker &mask);

// A hash of the parts of an address that masking leaves as they are (scheme, host, port and the
// path without the segment where stream addresses carry a password, each segment up to a ";"), for
// finding the items an address may be the own one of: addresses that are equal once masked have
// equal keys. Candidates are then confirmed with isOwnAddress.
size_t addressKey(const Uri &address);

} // namespace stream_identity

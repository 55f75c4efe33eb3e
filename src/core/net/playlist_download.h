#pragma once

#include "core/parsers/playlist_bytes.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

// The text of a playlist address: UTF-8 when the bytes are valid UTF-8, else ISO-8859-1.
// A status outside 200..299 fails with XtreamError http; time-outs and connection problems
// pass as the engine's errors. Nothing is retried and no address is rewritten.
namespace playlist_download {

constexpr std::chrono::milliseconds kTimeout{90'000};

// `timeout` bounds the connection, the head and every silence in the body.
QCoro::Task<QString> downloadPlaylistText(QString url, QString userAgent,
                                          std::chrono::milliseconds timeout = kTimeout);
// The same as bytes with their encoding, left for the readers to decode.
QCoro::Task<PlaylistBytes> downloadPlaylistBytes(QString url, QString userAgent,
                                                 std::chrono::milliseconds timeout = kTimeout);

} // namespace playlist_download

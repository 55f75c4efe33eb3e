#pragma once

#include "core/parsers/playlist_bytes.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

#include "core/net/http_types.h"

// The text of a playlist address: UTF-8 when the bytes are valid UTF-8, else ISO-8859-1.
// A status outside 200..299 fails with HttpStatusError; time-outs, connection problems and the
// body limits fail with the engine's errors; running out of memory with OutOfMemoryError. Nothing
// is retried and no address is rewritten.
namespace playlist_download {

constexpr std::chrono::milliseconds kTimeout{90'000};
// A list of a million entries is about 300 MB. The least rate is far below any real server's
// (about 70 kbit/s), and its window is longer than the silence the time-out allows.
constexpr BodyLimits kBodyLimits{.maxBytes = 512LL * 1024 * 1024,
                                 .minimumBytes = 1024 * 1024,
                                 .window = std::chrono::seconds(120)};

// `timeout` bounds the connection, the head and every silence in the body.
QCoro::Task<QString> downloadPlaylistText(QString url, QString userAgent,
                                          std::chrono::milliseconds timeout = kTimeout,
                                          BodyLimits limits = kBodyLimits);
// The same as bytes with their encoding, left for the readers to decode.
QCoro::Task<PlaylistBytes> downloadPlaylistBytes(QString url, QString userAgent,
                                                 std::chrono::milliseconds timeout = kTimeout,
                                                 BodyLimits limits = kBodyLimits);

} // namespace playlist_download

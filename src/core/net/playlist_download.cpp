#include "core/net/playlist_download.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include "core/net/http_client.h"
#include "core/util/text.h"
#include "core/xtream/xtream_error.h"

namespace playlist_download {

namespace {

// Decoding tens of megabytes takes longer than a frame: larger bodies go to a worker.
constexpr qsizetype kWorkerThreshold = 256 * 1024;

QString decode(const QByteArray &bytes)
{
    if (auto utf8 = text::strictUtf8(bytes))
        return std::move(*utf8);
    return QString::fromLatin1(bytes);
}

} // namespace

QCoro::Task<QString> downloadPlaylistText(QString url, QString userAgent, std::chrono::milliseconds timeout)
{
    HttpHeaders headers{{"User-Agent", userAgent.toUtf8()}, {"Accept", "*/*"}};
    const FetchedBody body = co_await http_client::getWithIdleTimeout(
        http_client::sharedHttpClient(), std::move(url), std::move(headers), timeout);
    if (body.statusCode < 200 || body.statusCode > 299)
        throw XtreamError::http(body.statusCode);
    if (body.bytes.size() < kWorkerThreshold)
        co_return decode(body.bytes);
    const QByteArray bytes = body.bytes;
    auto future = QtConcurrent::run([bytes] { return decode(bytes); });
    co_return co_await future;
}

} // namespace playlist_download

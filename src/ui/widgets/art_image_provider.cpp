#include "ui/widgets/art_image_provider.h"

#include "core/util/address_credentials.h"
#include "core/util/text.h"
#include "core/util/uri.h"
#include "data/image_loader.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroTask>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QQuickTextureFactory>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <atomic>
#include <cmath>
#include <memory>

namespace art_image_provider {

namespace {

constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

QString source(const QString &address, int generation)
{
    if (address.isEmpty())
        return {};
    return QStringLiteral("image://art/") + QString::number(generation) + QLatin1Char('/') +
           QString::fromLatin1(address.toUtf8().toBase64(kEncoding));
}

std::optional<QString> addressOf(QStringView id)
{
    const qsizetype slash = id.indexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    bool number = false;
    (void)id.left(slash).toInt(&number);
    const QStringView encoded = id.mid(slash + 1);
    if (!number || encoded.isEmpty())
        return std::nullopt;
    for (const QChar c : encoded) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                             (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (!allowed)
            return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        encoded.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return text::strictUtf8(decoded.decoded);
}

QString unavailableText(const QString &address)
{
    const std::optional<Uri> parsed = Uri::parse(address);
    const QString shown = parsed ? address_credentials::mask(*parsed).toString() : address;
    return QStringLiteral("Carátula no disponible: ") + shown;
}

} // namespace art_image_provider

namespace {

class ArtImageResponse;

// What the response (on the image reader's thread) and its load (on the loader's thread) share.
// The response may be gone before the load ends; it is finished once, whoever comes first.
struct Job
{
    QMutex mutex;
    ArtImageResponse *response = nullptr; // cleared when the response is destroyed
    bool done = false;
    std::atomic<bool> cancelled{false};

    void finish(QImage image, QString error);
};

class ArtImageResponse final : public QQuickImageResponse
{
public:
    explicit ArtImageResponse(std::shared_ptr<Job> job)
        : m_job(std::move(job))
    {
        m_job->response = this;
    }

    ~ArtImageResponse() override
    {
        QMutexLocker lock(&m_job->mutex);
        m_job->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void cancel() override
    {
        m_job->cancelled = true;
        // Finished from the event loop, not inside the reader's own call.
        QMetaObject::invokeMethod(
            this, [job = m_job] { job->finish({}, {}); }, Qt::QueuedConnection);
    }

    // Written once, before finished() is emitted.
    QImage m_image;
    QString m_error;

private:
    std::shared_ptr<Job> m_job;
};

void Job::finish(QImage image, QString error)
{
    QMutexLocker lock(&mutex);
    if (done)
        return;
    done = true;
    if (!response)
        return;
    response->m_image = std::move(image);
    response->m_error = std::move(error);
    Q_EMIT response->finished();
}

QCoro::Task<> load(ImageLoader *loader, QString address, QSize requested, std::shared_ptr<Job> job)
{
    const QPointer<ImageLoader> guard(loader);
    std::optional<QByteArray> bytes = co_await loader->bytes(address);
    if (job->cancelled)
        co_return;
    if (!bytes) {
        job->finish({}, art_image_provider::unavailableText(address));
        co_return;
    }
    ArtImageProvider::Decoded decoded = co_await QtConcurrent::run(
        &ArtImageProvider::decodePool(), &ArtImageProvider::decode, std::move(*bytes), requested);
    if (decoded.image.isNull()) {
        if (guard)
            guard->markFailed(address);
        job->finish({}, std::move(decoded.error));
        co_return;
    }
    job->finish(std::move(decoded.image), {});
}

} // namespace

ArtImageProvider::ArtImageProvider(ImageLoader &loader)
    : m_loader(loader)
{}

QSize ArtImageProvider::decodeSize(const QSize &original, const QSize &requested)
{
    if (original.isEmpty())
        return original;
    double ratio = 0;
    if (requested.width() > 0)
        ratio = double(requested.width()) / original.width();
    if (requested.height() > 0)
        ratio = std::max(ratio, double(requested.height()) / original.height());
    if (ratio <= 0 || ratio >= 1)
        return original;
    return QSize(std::max(1, int(std::lround(original.width() * ratio))),
                 std::max(1, int(std::lround(original.height() * ratio))));
}

ArtImageProvider::Decoded ArtImageProvider::decode(const QByteArray &bytes, const QSize &requested)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size as the header states it; nothing is decoded yet.
    const QSize original = reader.size();
    Decoded out;
    if (original.isValid() && qint64(original.width()) * original.height() > kMaxPixels) {
        out.error = QStringLiteral("Carátula demasiado grande (%1 × %2 px)")
                        .arg(original.width())
                        .arg(original.height());
        return out;
    }
    // A size the header does not tell is read as it is, within the reader's allocation limit.
    if (original.isValid()) {
        const QSize target = decodeSize(original, requested);
        if (target != original)
            reader.setScaledSize(target);
    }
    if (!reader.read(&out.image)) {
        out.image = QImage();
        out.error = reader.errorString();
        if (out.error.isEmpty())
            out.error = QStringLiteral("Formato de imagen desconocido");
    }
    return out;
}

QThreadPool &ArtImageProvider::decodePool()
{
    // Made on first use and kept: pictures are decoded until the process ends.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setObjectName(QStringLiteral("artwork-decoding"));
        return p;
    }();
    return *pool;
}

QQuickImageResponse *ArtImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto job = std::make_shared<Job>();
    auto *response = new ArtImageResponse(job);
    const std::optional<QString> address = art_image_provider::addressOf(id);
    if (!address) {
        QMetaObject::invokeMethod(
            response, [job, text = art_image_provider::unavailableText(id)] { job->finish({}, text); },
            Qt::QueuedConnection);
        return response;
    }
    ImageLoader *loader = &m_loader;
    QMetaObject::invokeMethod(
        loader,
        [loader, address = *address, requestedSize, job] { load(loader, address, requestedSize, job); },
        Qt::QueuedConnection);
    return response;
}

#include "ui/widgets/art_image_provider.h"

#include "core/util/address_credentials.h"
#include "core/util/picture_extent.h"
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
#include <QWaitCondition>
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
    double ratio = 1;
    if (requested.width() > 0 || requested.height() > 0) {
        ratio = 0;
        if (requested.width() > 0)
            ratio = double(requested.width()) / original.width();
        if (requested.height() > 0)
            ratio = std::max(ratio, double(requested.height()) / original.height());
        ratio = std::min(ratio, 1.0);
    }
    const double pixels = double(original.width()) * original.height();
    ratio = std::min(ratio, std::sqrt(double(kMaxDecodedPixels) / pixels));
    if (ratio >= 1)
        return original;
    // Rounded down past the cap, so that the rounding never takes a picture over it.
    const auto scaled = [&](int side) { return std::max(1, int(std::lround(side * ratio))); };
    QSize size(scaled(original.width()), scaled(original.height()));
    if (qint64(size.width()) * size.height() > kMaxDecodedPixels)
        size = QSize(std::max(1, int(original.width() * ratio)), std::max(1, int(original.height() * ratio)));
    return size;
}

namespace {

// The pictures held whole while they are decoded share kMaxWholeBytes between them, whichever
// workers decode them: one at the limit waits for the others, and with it the memory of a page
// of hostile logos stays that of one. Small ones (a 1024 x 1024 picture's bytes or less) take no
// share, so ordinary logos never wait behind a large picture.
class WholeBudget
{
public:
    static constexpr qint64 kUnshared = qint64(4) * 1024 * 1024;

    class Share
    {
    public:
        Share(WholeBudget &budget, qint64 bytes)
            : m_budget(budget)
            , m_bytes(bytes > kUnshared ? bytes : 0)
        {
            if (m_bytes == 0)
                return;
            QMutexLocker lock(&m_budget.m_mutex);
            while (m_budget.m_used > 0 && m_budget.m_used + m_bytes > ArtImageProvider::kMaxWholeBytes)
                m_budget.m_released.wait(&m_budget.m_mutex);
            m_budget.m_used += m_bytes;
        }
        ~Share()
        {
            if (m_bytes == 0)
                return;
            QMutexLocker lock(&m_budget.m_mutex);
            m_budget.m_used -= m_bytes;
            m_budget.m_released.wakeAll();
        }
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;

    private:
        WholeBudget &m_budget;
        qint64 m_bytes;
    };

    static WholeBudget &shared()
    {
        static WholeBudget budget;
        return budget;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_released;
    qint64 m_used = 0;
};

ArtImageProvider::Decoded tooLarge(QSize declared)
{
    ArtImageProvider::Decoded out;
    out.error =
        QStringLiteral("Carátula demasiado grande (%1 × %2 px)").arg(declared.width()).arg(declared.height());
    return out;
}

} // namespace

ArtImageProvider::Decoded ArtImageProvider::decode(const QByteArray &bytes, const QSize &requested)
{
    Decoded out;
    // Nothing is decoded before the container's own fields are read: the decoder's header alone
    // does not tell what it will make of the bytes.
    const std::optional<picture_extent::Extent> extent = picture_extent::read(bytes);
    if (!extent) {
        out.error = QStringLiteral("Formato de imagen desconocido");
        return out;
    }
    if (qint64(extent->largest.width()) * extent->largest.height() > kMaxPixels ||
        extent->wholeBytes > kMaxWholeBytes)
        return tooLarge(extent->largest);

    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format the fields were read for, and no other reader's idea of the bytes.
    QImageReader reader(&buffer, picture_extent::formatName(extent->format));
    reader.setAutoDetectImageFormat(false);
    if (extent->readsScaled) {
        const QSize target = decodeSize(extent->size, requested);
        if (target != extent->size)
            reader.setScaledSize(target);
    }
    // The whole picture and its smaller copy are both held under the picture's share.
    const WholeBudget::Share share(WholeBudget::shared(), extent->wholeBytes);
    if (!reader.read(&out.image)) {
        out.image = QImage();
        out.error = reader.errorString();
        if (out.error.isEmpty())
            out.error = QStringLiteral("Formato de imagen desconocido");
        return out;
    }
    // Read whole, within kMaxWholeBytes: brought down to the size asked for here.
    const QSize target = decodeSize(out.image.size(), requested);
    if (target != out.image.size()) {
        // Smooth scaling works on premultiplied pixels: converted in place, not in a second copy
        // of the whole picture.
        if (out.image.format() == QImage::Format_ARGB32)
            out.image.convertTo(QImage::Format_ARGB32_Premultiplied);
        out.image = out.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

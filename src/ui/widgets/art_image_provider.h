#pragma once

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QStringView>

#include <optional>

class ImageLoader;
class QThreadPool;

// Network pictures for the screens: `image://art/<generation>/<address>` loads the address
// through the artwork loader, so QML never fetches anything itself. The address travels as
// base64url text, so no character of it (a "?", a "#", a "%") can change how the source is read;
// the loader's generation in front makes every source new once the caches were cleared. The same
// address always gives the same source, so the image cache holds one decoded picture per address
// (and requested size).
namespace art_image_provider {

// The provider's name in the engine.
inline constexpr auto kProviderId = "art";

// The image source of an address under a loader generation; empty for an empty address.
QString source(const QString &address, int generation);
// The address an image id (the source without "image://art/") stands for; none when the id is
// not one that source() makes.
std::optional<QString> addressOf(QStringView id);

// The error text of a picture whose bytes could not be had; credentials in the address masked.
QString unavailableText(const QString &address);

} // namespace art_image_provider

// Loads on the loader's thread (the one that runs the interface), decodes on the provider's own
// workers. A picture whose bytes do not decode, or whose header declares more than kMaxPixels, is
// marked failed in the loader, so it is not tried again in this run. A requested size (an Image's
// sourceSize) decodes the picture smaller, keeping its proportions and still covering the
// requested box; a picture is never enlarged.
//
// The loader must outlive every engine the provider is installed in.
class ArtImageProvider final : public QQuickAsyncImageProvider
{
public:
    // The most pixels a picture's header may declare (8192 × 8192). A few megabytes of PNG can
    // declare 40000 × 40000; decoding that costs over 20 s of processor even when it is read down
    // to a card's size, since every row is inflated.
    static constexpr qint64 kMaxPixels = qint64(8192) * 8192;

    struct Decoded
    {
        QImage image;
        // Why there is no image; empty with one.
        QString error;
    };

    explicit ArtImageProvider(ImageLoader &loader);

    // Called on the image reader's thread.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The size a picture of `original` pixels is decoded at for a requested size.
    static QSize decodeSize(const QSize &original, const QSize &requested);
    // The picture in `bytes` at the size decodeSize() gives; refused from its header alone when it
    // declares more than kMaxPixels. Safe on any thread.
    static Decoded decode(const QByteArray &bytes, const QSize &requested);
    // The workers that decode: two, apart from the global pool, so that the catalogue's work and
    // the saves of the user's data never wait behind pictures.
    static QThreadPool &decodePool();

private:
    ImageLoader &m_loader;
};

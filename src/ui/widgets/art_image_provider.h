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
// workers. Every picture the screens show is decoded here, by one rule: the container's own size
// fields (every frame, a GIF's screen, every ICO entry: picture_extent) are read first, and a
// picture is refused undecoded when any part declares more than kMaxPixels or when its decoder
// would hold more than kMaxWholeBytes whatever size it is read at. A picture is decoded at the
// size asked for (an Image's sourceSize), keeping its proportions and still covering the box,
// never enlarged and never past kMaxDecodedPixels; formats the decoder can read smaller are read
// smaller as they are decoded. A picture refused or undecodable is marked failed in the loader, so
// it is not tried again in this run.
//
// The loader must outlive every engine the provider is installed in.
class ArtImageProvider final : public QQuickAsyncImageProvider
{
public:
    // The most pixels any part of a picture may declare (8192 × 8192). A few megabytes of PNG can
    // declare 40000 × 40000; decoding that costs over 20 s of processor even when it is read down
    // to a card's size, since every row is inflated.
    static constexpr qint64 kMaxPixels = qint64(8192) * 8192;
    // The most a decoder may hold for a picture it keeps whole while it reads it (a GIF's screen,
    // an ICO entry, an interlaced PNG, a progressive JPEG's coefficients): a 4096 × 4096 picture
    // at 4 bytes a pixel. A 43-byte GIF can declare a screen of 5600 × 5600 pixels, 125 MB. The
    // workers share it: the large pictures decoded at one time hold no more between them.
    static constexpr qint64 kMaxWholeBytes = qint64(64) * 1024 * 1024;
    // The most pixels a decoded picture keeps, asked for at any size or none: a 4K screen's.
    static constexpr qint64 kMaxDecodedPixels = qint64(3840) * 2160;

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
    // The picture in `bytes` at the size decodeSize() gives; refused from its container's fields
    // alone by the limits above. Safe on any thread.
    static Decoded decode(const QByteArray &bytes, const QSize &requested);
    // The workers that decode: two, apart from the global pool, so that the catalogue's work and
    // the saves of the user's data never wait behind pictures.
    static QThreadPool &decodePool();

private:
    ImageLoader &m_loader;
};

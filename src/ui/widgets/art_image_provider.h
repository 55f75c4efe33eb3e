#pragma once

#include <QQuickAsyncImageProvider>
#include <QString>
#include <QStringView>

#include <optional>

class ImageLoader;

// Network pictures for the screens: `image://art/<generation>/<address>` loads the address
// through the artwork loader, so QML never fetches anything itself. The address travels as
// base64url text, so no character of it (a "?", a "#", a "%") can change how the source is read;
// the loader's generation in front makes every source new once the caches were cleared. The same
// address always gives the same source, so the image cache holds one decoded picture per address
// (and requested size).
namespace art_image {

// The provider's name in the engine.
inline constexpr auto kProviderId = "art";

// The image source of an address under a loader generation; empty for an empty address.
QString source(const QString &address, int generation);
// The address an image id (the source without "image://art/") stands for; none when the id is
// not one that source() makes.
std::optional<QString> addressOf(QStringView id);

// The error text of a picture whose bytes could not be had; credentials in the address masked.
QString unavailableText(const QString &address);

} // namespace art_image

// Loads on the loader's thread (the one that runs the interface), decodes on a worker. A picture
// whose bytes do not decode is marked failed in the loader, so it is not tried again in this run.
// A requested size (an Image's sourceSize) decodes the picture smaller, keeping its proportions
// and still covering the requested box; a picture is never enlarged.
//
// The loader must outlive every engine the provider is installed in.
class ArtImageProvider final : public QQuickAsyncImageProvider
{
public:
    explicit ArtImageProvider(ImageLoader &loader);

    // Called on the image reader's thread.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The size a picture of `original` pixels is decoded at for a requested size.
    static QSize decodeSize(const QSize &original, const QSize &requested);

private:
    ImageLoader &m_loader;
};

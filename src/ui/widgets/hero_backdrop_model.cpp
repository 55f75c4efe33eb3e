/*
 * Holds a backdrop's address, kind and box size, derives the picture's height and offset from
 * them, and keeps an image source built from the address and the image loader's generation.
 * Setters emit only on a real change; the box setters emit geometryChanged, which the derived
 * height and offset share.
 */
#include "ui/widgets/hero_backdrop_model.h"

#include "data/image_loader.h"
#include "ui/base/ui_services.h"
#include "ui/widgets/art_image_provider.h"

#include <algorithm>

HeroBackdropModel::HeroBackdropModel(QObject *parent)
    : ServicesModel(parent)
{}

double HeroBackdropModel::pictureHeight(double width, double height, bool wide)
{
    // A wide picture in a 1000 × 800 box is min(800, 1000 × 0.5625 = 562.5) = 562.5 high.
    return std::min(height, width * (wide ? 0.5625 : 1.5));
}

double HeroBackdropModel::pictureY(double width, double height, bool wide)
{
    return (height - pictureHeight(width, height, wide)) * (wide ? 0.3 : 0.2);
}

void HeroBackdropModel::useServices(UiServices *services)
{
    follow(services ? services->images() : nullptr, &ImageLoader::generationChanged, &HeroBackdropModel::updateSource);
    updateSource();
}

void HeroBackdropModel::setUri(const QString &uri)
{
    if (uri == m_uri)
        return;
    m_uri = uri;
    updateSource();
    Q_EMIT uriChanged();
}

void HeroBackdropModel::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    Q_EMIT wideChanged();
    // The kind also changes the height and offset, so geometryChanged goes out with wideChanged.
    Q_EMIT geometryChanged();
}

void HeroBackdropModel::setBoxWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    Q_EMIT geometryChanged();
}

void HeroBackdropModel::setBoxHeight(double height)
{
    if (height == m_height)
        return;
    m_height = height;
    Q_EMIT geometryChanged();
}

void HeroBackdropModel::updateSource()
{
    const ImageLoader *images = services() ? services()->images() : nullptr;
    // Without an image loader the generation is 0; a new generation gives a different source
    // string for the same address.
    const QString source = art_image_provider::source(m_uri, images ? images->generation() : 0);
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}

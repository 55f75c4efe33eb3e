#include "ui/widgets/stand_in_pictures.h"

#include "core/models/media_item.h"
#include "data/image_loader.h"
#include "ui/widgets/art_image_provider.h"

StandInPictures::StandInPictures(QObject *parent)
    : QObject(parent)
{}

void StandInPictures::setImages(ImageLoader *images)
{
    if (images == m_images)
        return;
    // Drops the previous loader's connection; a default-constructed connection disconnects
    // nothing.
    disconnect(m_imagesConnection);
    m_images = images;
    // The caches were cleared: failed addresses are tried again, under new sources.
    if (m_images)
        m_imagesConnection =
            connect(m_images, &ImageLoader::generationChanged, this, &StandInPictures::clear);
}

bool StandInPictures::addressFailed(const QString &address) const
{
    return m_failed.contains(address) || (m_images && m_images->hasFailed(address));
}

QString StandInPictures::pictureOf(const MediaItem &item) const
{
    if (const auto standIn = m_standIns.constFind(item.id()); standIn != m_standIns.cend())
        return addressFailed(*standIn) ? QString() : *standIn;
    const QString logo = item.logo() ? item.logo()->toString() : QString();
    if (logo.isEmpty() || addressFailed(logo)) {
        askStandIn(item);
        return {};
    }
    return logo;
}

QString StandInPictures::sourceOf(const QString &address) const
{
    return art_image_provider::source(address, m_images ? m_images->generation() : 0);
}

bool StandInPictures::pictureFailed(const MediaItem &item, const QString &source)
{
    if (source.isEmpty())
        return false;
    const auto standIn = m_standIns.constFind(item.id());
    QString failed;
    if (standIn != m_standIns.cend()) {
        if (source == sourceOf(*standIn))
            failed = *standIn;
    } else if (item.logo() && source == sourceOf(item.logo()->toString())) {
        failed = item.logo()->toString();
    }
    // Reporting an already failed address returns false, so the row is not refreshed twice.
    if (failed.isEmpty() || m_failed.contains(failed))
        return false;
    m_failed.insert(failed);
    return true;
}

std::optional<QString> StandInPictures::standInOf(const QString &itemId) const
{
    if (const auto found = m_standIns.constFind(itemId); found != m_standIns.cend())
        return *found;
    return std::nullopt;
}

void StandInPictures::askStandIn(const MediaItem &item) const
{
    // An ask happens only with a film database service, once per item id, and for items that
    // tmdbPoster() gives a lookup.
    if (!m_tmdb || m_asked.contains(item.id()) || !media_card_rules::tmdbPoster(item, m_tmdb))
        return;
    m_asked.insert(item.id());
    // After the frame that asked for the picture.
    auto *self = const_cast<StandInPictures *>(this);
    // A queued call runs the lookup after the current call returns, not from inside data().
    QMetaObject::invokeMethod(
        self, [self, item, lookups = m_lookups] { self->runStandIn(item, lookups); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> StandInPictures::lookUp(media_card_rules::PosterLookup lookup,
                                                            QString url)
{
    std::optional<QString> found;
    try {
        found = co_await lookup();
    } catch (...) {
        co_return std::nullopt;
    }
    // An empty answer, or one equal to the failed url, counts as nothing found.
    if (!found || found->isEmpty() || *found == url)
        co_return std::nullopt;
    co_return found;
}

QCoro::Task<> StandInPictures::runStandIn(MediaItem item, int generation)
{
    const QPointer<StandInPictures> self(this);
    media_card_rules::PosterLookup lookup = media_card_rules::tmdbPoster(item, m_tmdb);
    if (!lookup)
        co_return;
    auto lookingUp = lookUp(std::move(lookup), item.logo() ? item.logo()->toString() : QString());
    const std::optional<QString> standIn = co_await std::move(lookingUp);
    // The answer is dropped if the object is gone, the caches were cleared meanwhile, or nothing
    // was found.
    if (!self || generation != m_lookups || !standIn)
        co_return;
    m_standIns.insert(item.id(), *standIn);
    Q_EMIT found(item.id());
}

void StandInPictures::clear()
{
    m_failed.clear();
    m_asked.clear();
    m_standIns.clear();
    // Lookups started before this point carry the old number and are dropped on return.
    ++m_lookups;
    Q_EMIT cleared();
}

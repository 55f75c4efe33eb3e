#include "ui/widgets/remote_poster_model.h"

#include "core/models/media_item.h"
#include "data/image_loader.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/widgets/art_image_provider.h"
#include "ui/widgets/stand_in_pictures.h"

#include <QTimer>

RemotePosterModel::RemotePosterModel(QObject *parent)
    : ServicesModel(parent)
{}

RemotePosterModel::~RemotePosterModel() = default;

// This handler clears the failure flags.
void RemotePosterModel::useServices(UiServices *services)
{
    // The caches were cleared: failed addresses are tried again, under new sources.
    follow(services ? services->images() : nullptr, &ImageLoader::generationChanged, [this] {
        m_urlFailed = false;
        m_altFailed = false;
        update();
    });
    // The lookup needs the controller reached through the services, so it is built again once they
    // are known.
    if (m_item.isValid())
        rebuildLookup();
    update();
}

void RemotePosterModel::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    // Before componentComplete() the url is only stored, and the first lookup is left to
    // componentComplete().
    if (m_complete) {
        m_alt.reset();
        m_asked = false;
        m_urlFailed = false;
        m_altFailed = false;
        ++m_lookups;
        // An address that already failed shows the fallback and asks for nothing.
        if (m_url.isEmpty())
            askAlt();
        update();
    }
    Q_EMIT urlChanged();
}

void RemotePosterModel::setItem(const QVariant &item)
{
    m_item = item;
    rebuildLookup();
    Q_EMIT itemChanged();
}

void RemotePosterModel::rebuildLookup()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // Only a MediaItem value yields a lookup; anything else clears it, so askAlt() then does
    // nothing.
    if (controller && m_item.metaType() == QMetaType::fromType<MediaItem>())
        m_askAlt = media_card_rules::tmdbPoster(m_item.value<MediaItem>(), &controller->tmdb());
    else
        m_askAlt = {};
}

void RemotePosterModel::componentComplete()
{
    m_complete = true;
    if (urlUnusable())
        askAlt();
    update();
}

bool RemotePosterModel::urlUnusable() const
{
    const ImageLoader *images = services() ? services()->images() : nullptr;
    // The url is unusable when it is empty, failed here, or is known to the loader as failed.
    return m_url.isEmpty() || m_urlFailed || (images && images->hasFailed(m_url));
}

QString RemotePosterModel::sourceOf(const QString &address) const
{
    const ImageLoader *images = services() ? services()->images() : nullptr;
    return art_image_provider::source(address, images ? images->generation() : 0);
}

void RemotePosterModel::pictureFailed(const QString &source)
{
    if (source.isEmpty())
        return;
    if (m_alt && source == sourceOf(*m_alt)) {
        m_altFailed = true;
        update();
        return;
    }
    // A failure for an address other than the current url's source is ignored. This covers an
    // older url or an older cache generation.
    if (m_url.isEmpty() || source != sourceOf(m_url))
        return;
    m_urlFailed = true;
    update();
    // After the current frame, and only while the poster is still shown with this address.
    QTimer::singleShot(0, this, [this, lookups = m_lookups] {
        // A url change in the meantime raises m_lookups, and this callback then asks nothing.
        if (lookups == m_lookups)
            askAlt();
    });
}

void RemotePosterModel::askAlt()
{
    // m_asked limits the lookup to once per address; setUrl() resets it.
    if (m_asked || !m_askAlt)
        return;
    m_asked = true;
    // The coroutine runs on its own; its answer comes back through m_alt.
    runLookup(m_askAlt, m_lookups);
}

QCoro::Task<> RemotePosterModel::runLookup(media_card_rules::PosterLookup lookup, int generation)
{
    const QPointer<RemotePosterModel> self(this);
    auto lookingUp = StandInPictures::lookUp(std::move(lookup), m_url);
    std::optional<QString> found = co_await std::move(lookingUp);
    // The answer is dropped when the model was destroyed, the url changed meanwhile, or nothing
    // was found.
    if (!self || generation != m_lookups || !found)
        co_return;
    m_alt = std::move(found);
    m_altFailed = false;
    update();
}

void RemotePosterModel::update()
{
    const ImageLoader *images = services() ? services()->images() : nullptr;
    QString source;
    bool fallback = true;
    if (m_alt) {
        fallback = m_altFailed || (images && images->hasFailed(*m_alt));
        if (!fallback)
            source = sourceOf(*m_alt);
    } else if (!urlUnusable()) {
        fallback = false;
        source = sourceOf(m_url);
    }
    // Nothing is signalled when source, fallback and alt are as last reported.
    if (source == m_source && fallback == m_showsFallback && alt() == m_reportedAlt)
        return;
    m_source = source;
    m_showsFallback = fallback;
    m_reportedAlt = alt();
    Q_EMIT stateChanged();
}

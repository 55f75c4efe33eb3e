/*
 * Keeps one carousel slide's texts in step with its item and the film database's record for it.
 * Setting an item drops the old record and shows the cached one at once. Once QML has completed
 * the component and a controller is available, a coroutine asks for the basic record. update then
 * rebuilds every shown string and emits one textsChanged for any difference.
 */
#include "ui/home/home_hero_model.h"

#include "core/l10n/localized.h"
#include "core/tmdb/tmdb_service.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/home/home_rules.h"

HomeHeroModel::HomeHeroModel(QObject *parent)
    : ServicesModel(parent)
{
    // playText comes from localized::tr, so a language switch has to rebuild the texts.
    connect(Localized::shared(), &Localized::languageChanged, this, &HomeHeroModel::update);
}

HomeHeroModel::~HomeHeroModel() = default;

void HomeHeroModel::useServices(UiServices *)
{
    lookUp();
}

void HomeHeroModel::setItem(const QVariant &item)
{
    // A QVariant that holds no MediaItem clears the slide to an empty item, which lookUp then
    // neither looks up nor fetches.
    const MediaItem next = item.metaType() == QMetaType::fromType<MediaItem>() ? item.value<MediaItem>() : MediaItem();
    if (next == m_item)
        return;
    m_item = next;
    m_title.reset();
    ++m_generation;
    Q_EMIT itemChanged();
    lookUp();
}

void HomeHeroModel::setTitle(std::optional<TmdbTitle> title)
{
    m_title = std::move(title);
    update();
}

void HomeHeroModel::componentComplete()
{
    m_complete = true;
    lookUp();
}

void HomeHeroModel::lookUp()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // The cache's answer is shown at once. The request below runs only after componentComplete, so
    // a hero still being built by QML fetches nothing yet.
    if (controller && !m_item.id().isEmpty())
        m_title = controller->tmdb().cached(m_item);
    update();
    if (!m_complete || !controller || m_item.id().isEmpty())
        return;
    (void)fetch(m_item, m_generation);
}

QCoro::Task<> HomeHeroModel::fetch(MediaItem item, int generation)
{
    QPointer<HomeHeroModel> self(this);
    QPointer<AppController> controller = services()->controller();
    std::optional<TmdbTitle> title;
    try {
        auto basic = controller->tmdb().basic(std::move(item));
        title = co_await std::move(basic);
    } catch (const std::exception &) {
        // The hero keeps what it shows.
        co_return;
    }
    // self is checked first, so m_generation is read only while the model still exists. An answer
    // for an earlier item, or an empty answer, is dropped.
    if (!self || generation != m_generation || !title)
        co_return;
    setTitle(std::move(title));
}

void HomeHeroModel::update()
{
    // Picture order: the record's backdrop, then the item's backdrop, then its logo. wide is true
    // only in the first two cases.
    const std::optional<Uri> picture =
        m_title && m_title->backdrop ? m_title->backdrop : m_item.backdrop() ? m_item.backdrop() : m_item.logo();
    const bool wide = (m_title && m_title->backdrop) || m_item.backdrop();
    bool changed = false;
    // Collects every difference so that the five fields below cost at most one signal.
    const auto assign = [&changed](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    assign(m_backdrop, picture ? picture->toString() : QString());
    assign(m_wide, wide);
    assign(m_meta, home_rules::heroMeta(m_item, m_title).value_or(QString()));
    assign(m_plot, home_rules::heroPlot(m_item, m_title).value_or(QString()));
    assign(m_playText, m_item.kind() == MediaKind::series ? localized::tr(u"Ver ahora") : localized::tr(u"Reproducir"));
    if (changed)
        Q_EMIT textsChanged();
}

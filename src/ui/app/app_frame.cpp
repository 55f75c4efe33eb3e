#include "ui/app/app_frame.h"

#include "core/models/media_item.h"
#include "state/app_controller.h"
#include "state/settings_listenable.h"
#include "ui/app/navigator.h"
#include "ui/app/ui_services.h"
#include "ui/detail/detail_model.h"
#include "ui/theme/system_color_scheme.h"
#include "ui/theme/theme.h"

AppFrame::AppFrame(QObject *parent)
    : AppFrame(new SystemColorScheme, parent)
{}

AppFrame::AppFrame(SystemColorScheme *scheme, QObject *parent)
    : QObject(parent)
    , m_scheme(scheme)
{
    m_scheme->setParent(this);
    connect(m_scheme, &SystemColorScheme::changed, this, &AppFrame::apply);
}

void AppFrame::setServices(UiServices *services)
{
    if (services == m_services)
        return;
    disconnect(m_settingsConnection);
    disconnect(m_titleConnection);
    m_services = services;
    if (AppController *controller = services ? services->controller() : nullptr)
        m_settingsConnection =
            connect(&controller->settingsListenable(), &SettingsListenable::changed, this, &AppFrame::apply);
    if (services)
        m_titleConnection = connect(&services->navigator(), &Navigator::titlePageRequested, this, &AppFrame::openTitle);
    apply();
    Q_EMIT servicesChanged();
}

PalimorPalette AppFrame::paletteFor(AppearanceMode appearance, DarkPaletteKind variant, bool systemDark)
{
    const DarkPaletteKind kind = variant == DarkPaletteKind::black ? DarkPaletteKind::black : DarkPaletteKind::night;
    bool dark = systemDark;
    if (appearance == AppearanceMode::light)
        dark = false;
    else if (appearance == AppearanceMode::dark)
        dark = true;
    return dark ? PalimorPalette::darkPalette(kind) : PalimorPalette::lightPalette(kind);
}

void AppFrame::apply()
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    if (!controller)
        return;
    const AppSettings &settings = controller->settingsListenable().value();
    Theme::shared().setPalette(paletteFor(settings.appearance, settings.darkPalette, m_scheme->prefersDark()));
}

void AppFrame::openTitle(const MediaItem &item)
{
    if (!m_services)
        return;
    // Kept by the services, as the player's pages are; gone once the page has closed, after QML
    // let go of it.
    auto *page = new DetailModel(m_services, item, m_services);
    connect(page, &DetailModel::closed, page, &QObject::deleteLater);
    connect(page, &DetailModel::message, this, &AppFrame::message);
    Q_EMIT titlePageReady(page);
}

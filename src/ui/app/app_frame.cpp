/*
 * Keeps the theme's palette in step with the appearance settings and the desktop's colour scheme:
 * apply recomputes it when either changes, and does nothing until services with a controller have
 * been given.
 */
#include "ui/app/app_frame.h"

#include "state/app_controller.h"
#include "state/settings_listenable.h"
#include "ui/base/ui_services.h"
#include "ui/theme/system_color_scheme.h"
#include "ui/theme/theme.h"

AppFrame::AppFrame(QObject *parent)
    : AppFrame(new SystemColorScheme, parent)
{}

AppFrame::AppFrame(SystemColorScheme *scheme, QObject *parent)
    : ServicesModel(parent)
    , m_scheme(scheme)
{
    // The frame takes ownership of the scheme, including one handed in by a test.
    m_scheme->setParent(this);
    connect(m_scheme, &SystemColorScheme::changed, this, &AppFrame::apply);
}

void AppFrame::useServices(UiServices *services)
{
    if (AppController *controller = services ? services->controller() : nullptr)
        follow(&controller->settingsListenable(), &SettingsListenable::changed, &AppFrame::apply);
    apply();
}

PalimorPalette AppFrame::paletteFor(AppearanceMode appearance, DarkPaletteKind variant, bool systemDark)
{
    // Any variant other than black falls back to night.
    const DarkPaletteKind kind = variant == DarkPaletteKind::black ? DarkPaletteKind::black : DarkPaletteKind::night;
    // The desktop's preference counts only when the appearance setting is neither light nor dark.
    bool dark = systemDark;
    if (appearance == AppearanceMode::light)
        dark = false;
    else if (appearance == AppearanceMode::dark)
        dark = true;
    return dark ? PalimorPalette::darkPalette(kind) : PalimorPalette::lightPalette(kind);
}

void AppFrame::apply()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    const AppSettings &settings = controller->settingsListenable().value();
    Theme::shared().setPalette(paletteFor(settings.appearance, settings.darkPalette, m_scheme->prefersDark()));
}

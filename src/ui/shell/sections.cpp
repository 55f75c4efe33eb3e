/*
 * Maps each AppSection to its translated label and its icon-font glyph name, and sorts sections
 * into the catalogue and library groups that the shell's tabs and menus are built from.
 */
#include "ui/shell/sections.h"

#include "core/l10n/localized.h"

namespace sections {

QString label(AppSection section)
{
    // tr is called on every lookup, so the label follows the current interface language;
    // ShellModel rebuilds its rows when the language changes.
    switch (section) {
    case AppSection::home: return localized::tr(u"Inicio");
    case AppSection::live: return localized::tr(u"TV en vivo");
    case AppSection::movies: return localized::tr(u"Películas");
    case AppSection::series: return localized::tr(u"Series");
    case AppSection::radio: return localized::tr(u"Radio");
    case AppSection::favorites: return localized::tr(u"Favoritos");
    case AppSection::watchLater: return localized::tr(u"Ver más tarde");
    case AppSection::recents: return localized::tr(u"Continuar viendo");
    case AppSection::seenSeries: return localized::tr(u"Series vistas");
    case AppSection::seenMovies: return localized::tr(u"Películas vistas");
    case AppSection::downloads: return localized::tr(u"Descargas");
    case AppSection::playlists: return localized::tr(u"Mis listas");
    case AppSection::settings: return localized::tr(u"Ajustes");
    }
    // Reached only for a value outside the listed sections, which then gets an empty label.
    return {};
}

QString icon(AppSection section)
{
    // Glyph names in the icon font, never translated.
    switch (section) {
    case AppSection::home: return QStringLiteral("home");
    case AppSection::live: return QStringLiteral("live_tv");
    case AppSection::movies: return QStringLiteral("movie");
    case AppSection::series: return QStringLiteral("video_library");
    case AppSection::radio: return QStringLiteral("radio");
    case AppSection::favorites: return QStringLiteral("favorite");
    case AppSection::watchLater: return QStringLiteral("bookmark");
    case AppSection::recents: return QStringLiteral("history");
    case AppSection::seenSeries: return QStringLiteral("playlist_add_check");
    case AppSection::seenMovies: return QStringLiteral("check_circle");
    case AppSection::downloads: return QStringLiteral("download_for_offline");
    case AppSection::playlists: return QStringLiteral("list");
    case AppSection::settings: return QStringLiteral("settings");
    }
    // An unknown value gives an empty name, as label does.
    return {};
}

bool isCatalog(AppSection section)
{
    // Home, downloads, playlists and settings belong to neither group; ShellModel::tabFor handles
    // them one by one.
    return section == AppSection::live || section == AppSection::movies || section == AppSection::series ||
           section == AppSection::radio;
}

bool isLibrary(AppSection section)
{
    // Each of these five also appears as a row of the library menu that ShellModel::refreshState
    // builds.
    return section == AppSection::favorites || section == AppSection::watchLater ||
           section == AppSection::recents || section == AppSection::seenSeries ||
           section == AppSection::seenMovies;
}

} // namespace sections

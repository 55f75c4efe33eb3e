#pragma once

#include "core/models/enums.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The sections as QML sees them: Section.Home, Section.Live and so on, with the values of AppSection.
namespace SectionEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(Section)

enum Value {
    Home = int(AppSection::home),
    Live = int(AppSection::live),
    Movies = int(AppSection::movies),
    Series = int(AppSection::series),
    Radio = int(AppSection::radio),
    Favorites = int(AppSection::favorites),
    WatchLater = int(AppSection::watchLater),
    Recents = int(AppSection::recents),
    SeenSeries = int(AppSection::seenSeries),
    SeenMovies = int(AppSection::seenMovies),
    Downloads = int(AppSection::downloads),
    Playlists = int(AppSection::playlists),
    Settings = int(AppSection::settings),
};
Q_ENUM_NS(Value)

} // namespace SectionEnum

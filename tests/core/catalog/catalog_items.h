#pragma once

// Small catalogues for the tests of the views: items written as designated initialisers, and
// the interface language set for one test.

#include "core/l10n/localized.h"
#include "core/models/media_item.h"
#include "core/models/playlist_content.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace catalog_test {

inline MediaItem item(MediaItemFields fields)
{
    return MediaItem(std::move(fields));
}

inline std::optional<Uri> logo(const QString &name)
{
    return Uri::parse(QStringLiteral("http://img.example.com/") + name + QStringLiteral(".jpg"));
}

inline QStringList ids(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &i : items)
        out.append(i.id());
    return out;
}

inline QStringList names(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &i : items)
        out.append(i.name());
    return out;
}

inline QStringList split(const QString &spaced)
{
    return spaced.isEmpty() ? QStringList() : spaced.split(u' ');
}

using Language = test_support::InterfaceLanguage;

} // namespace catalog_test

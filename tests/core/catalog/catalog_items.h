#pragma once

// Small catalogues for the tests of the views: items written as designated initialisers, and
// the interface language set for one test.

#include "core/l10n/localized.h"
#include "core/models/media_item.h"
#include "core/models/playlist_content.h"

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

// The interface language for the life of the object; the previous one comes back after.
class Language
{
public:
    explicit Language(AppLanguage language)
        : m_previous(Localized::current())
    {
        Localized::setCurrent(language);
    }
    ~Language() { Localized::setCurrent(m_previous); }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;

private:
    AppLanguage m_previous;
};

} // namespace catalog_test

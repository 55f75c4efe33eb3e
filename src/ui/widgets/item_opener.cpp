#include "ui/widgets/item_opener.h"

#include "core/l10n/localized.h"
#include "core/models/media_item.h"

ItemOpener::ItemOpener(QObject *parent)
    : QObject(parent)
{}

void ItemOpener::open(const MediaItem &)
{
    Q_EMIT unavailable(localized::tr(u"Esta página aún no está disponible."));
}

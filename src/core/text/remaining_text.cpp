/*
 * Formats minutes as time left, switching to hours from 60 minutes on: 45 gives "quedan 45 min",
 * 120 gives "quedan 2 h", 90 gives "quedan 1 h 30 min".
 */
#include "core/text/remaining_text.h"

#include "core/l10n/localized.h"

namespace remaining_text {

QString forMinutes(qint64 minutes)
{
    if (minutes < 60)
        return localized::trf(u"quedan %d min", {minutes});
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return localized::trf(u"quedan %d h", {hours});
    return localized::trf(u"quedan %d h %d min", {hours, rest});
}

} // namespace remaining_text

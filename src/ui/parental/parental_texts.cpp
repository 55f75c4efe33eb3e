/*
 * Returns the user-facing messages about a secure store that cannot be read, each passed through
 * localized::tr so it follows the interface language. The settings group shows
 * storeUnavailableDetail and the PIN question shows storeUnavailableForPin.
 */
#include "ui/parental/parental_texts.h"

#include "core/l10n/localized.h"

namespace parental_texts {

QString storeUnavailableForPin()
{
    return localized::tr(u"El almacén seguro del sistema no está disponible y no se puede comprobar el PIN. "
                         u"Desbloquéalo e inténtalo de nuevo.");
}

QString storeUnavailableDetail()
{
    return localized::tr(
        u"El almacén seguro del sistema no está disponible: no se puede leer el PIN, así que "
        u"el contenido bloqueado sigue escondido.");
}

QString pinNotSaved()
{
    return localized::tr(u"No se pudo guardar el PIN: el almacén seguro del sistema no está disponible.");
}

} // namespace parental_texts

#include "core/util/uuid.h"

#include <QUuid>

namespace uuid {

QString newUuid()
{
    // Version 4 from QRandomGenerator::system(), written in lower case.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace uuid

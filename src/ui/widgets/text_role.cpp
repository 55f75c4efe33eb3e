/*
 * A QML attached object holding two text flags, elides and fromData, that C++ reads back through
 * of(); each setter signals changed() only when the value differs.
 */
#include "ui/widgets/text_role.h"

#include <QtQml/qqml.h>

TextRole::TextRole(QObject *parent)
    : QObject(parent)
{}

TextRole *TextRole::qmlAttachedProperties(QObject *object)
{
    return new TextRole(object);
}

const TextRole *TextRole::of(const QObject *item)
{
    // Passing false creates nothing: the result is null when no TextRole is attached.
    return qobject_cast<const TextRole *>(qmlAttachedPropertiesObject<TextRole>(item, false));
}

void TextRole::setElides(bool elides)
{
    if (m_elides == elides)
        return;
    m_elides = elides;
    Q_EMIT changed();
}

void TextRole::setFromData(bool fromData)
{
    if (m_fromData == fromData)
        return;
    m_fromData = fromData;
    Q_EMIT changed();
}

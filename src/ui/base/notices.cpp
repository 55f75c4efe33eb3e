/*
 * Forwards a message to the window through a signal; it keeps no text.
 */
#include "ui/base/notices.h"

void Notices::show(const QString &text)
{
    Q_EMIT showRequested(text);
}

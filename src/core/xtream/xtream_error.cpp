/*
 * Builds the error and its text. The message is rendered once at construction and kept in m_what,
 * so what() returns a pointer that stays valid as long as the error lives.
 */
#include "core/xtream/xtream_error.h"

XtreamError::XtreamError(XtreamErrorKind kind, std::optional<QString> status, std::optional<int> httpCode)
    : kind(kind)
    , status(std::move(status))
    , httpCode(httpCode)
    , m_what(toString().toStdString())
{}

QString XtreamError::toString() const
{
    QString s = QStringLiteral("XtreamError(") + enumText(kind);
    if (status)
        s += QStringLiteral(", status: ") + *status;
    if (httpCode)
        s += QStringLiteral(", httpCode: ") + QString::number(*httpCode);
    return s + u')';
}

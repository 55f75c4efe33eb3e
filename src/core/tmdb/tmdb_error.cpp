/*
 * Builds the film-database error and stores its toString text once, so what() can return a lasting
 * C string.
 */
#include "core/tmdb/tmdb_error.h"

TmdbError::TmdbError(TmdbErrorKind kind, std::optional<int> status)
    : kind(kind)
    , status(status)
    , m_what(toString().toStdString())
{}

QString TmdbError::toString() const
{
    QString s = QStringLiteral("TmdbError(") + enumText(kind);
    if (status)
        s += QStringLiteral(", ") + QString::number(*status);
    return s + u')';
}

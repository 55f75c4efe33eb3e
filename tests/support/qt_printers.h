#pragma once

#include <QString>
#include <QStringView>

#include <ostream>

// Readable failure messages for Qt texts; found by argument-dependent lookup, so global.
inline void PrintTo(QStringView s, std::ostream *os)
{
    *os << '"' << s.toUtf8().toStdString() << '"';
}

inline void PrintTo(const QString &s, std::ostream *os)
{
    PrintTo(QStringView(s), os);
}

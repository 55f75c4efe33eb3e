#pragma once

// Readable GoogleTest failure messages for Qt texts; found by argument-dependent lookup.

#include <QString>
#include <QStringView>

#include <optional>
#include <ostream>

inline void PrintTo(QStringView s, std::ostream *os)
{
    *os << '"' << s.toUtf8().toStdString() << '"';
}

inline void PrintTo(const QString &s, std::ostream *os)
{
    PrintTo(QStringView(s), os);
}

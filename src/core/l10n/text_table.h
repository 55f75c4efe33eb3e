#pragma once

#include <QStringView>

#include <span>

// The compiled-in Spanish-to-English table of every text the interface shows.
namespace text_table {

struct Row
{
    QStringView spanish;
    QStringView english;
};

// Every row, in the table's order.
std::span<const Row> rows();

// The English text of a Spanish key, or a null view when the table has no such key.
// Keys match exactly: case, accents, punctuation and blanks at either end all count.
QStringView english(QStringView spanish);

} // namespace text_table

#pragma once

#include <QString>
#include <QStringView>

// Accent- and case-insensitive text folding and the natural order of names ("Canal 2" < "Canal 10").
namespace natural_sort {

// Full Unicode lower-casing, then the Latin accented letters of Spanish, Portuguese, French and
// German folded to their base letter (á→a, ñ→n, ç→c, ÿ→y ...).
QString foldText(QStringView s);

// Negative, zero or positive. Compares the folded texts code unit by code unit, except that runs
// of ASCII digits compare by their value (leading zeros ignored, never parsed into an integer).
int naturalCompare(QStringView a, QStringView b);

} // namespace natural_sort

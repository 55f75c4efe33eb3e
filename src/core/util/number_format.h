#pragma once

#include <QChar>
#include <QString>

// Locale-independent number texts (never QLocale, never printf).
namespace number_format {

// The shortest text that reads back as the same double, in ECMAScript's Number-to-String form:
// "12", "1.5", "0.000001", "1e-7", "1e+21", "NaN", "Infinity", "-Infinity"; -0 gives "0".
QString shortest(double value);

// ECMAScript's toFixed: `digits` (0..100) decimals, rounded on the exact binary value with ties
// going to the larger magnitude; `separator` replaces the decimal point.
// Magnitudes of 1e21 and above fall back to shortest().
QString fixed(double value, int digits, QChar separator = u'.');

// A whole number with `separator` between groups of three digits ("200,000"). Numbers of fewer
// than `minimumGroupingDigits` + 3 digits stand ungrouped: 1 groups "1,000", 2 keeps "1000" but
// groups "10,000" (as Spanish writes them).
QString grouped(qint64 value, QChar separator, int minimumGroupingDigits = 1);

} // namespace number_format

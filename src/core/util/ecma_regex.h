#pragma once

#include <QRegularExpression>
#include <QString>

// Regular expressions written with ECMAScript meaning, compiled for QRegularExpression:
// \s and \S are Unicode white space (as ECMAScript defines it, U+FEFF included), \d, \w and \b stay
// ASCII, and "$" outside a character class means the end of the input (PCRE would also match
// before a final line feed). "." stops at every line terminator, \v is the vertical tab, \uXXXX a
// code unit, "[]" matches nothing and "[^]" anything, and an escaped letter without a meaning
// stands for itself.
namespace ecma_regex {

QRegularExpression compile(const QString &pattern, bool caseInsensitive = false);

// The pattern rewritten for PCRE2, exposed for tests.
QString translate(const QString &pattern);

} // namespace ecma_regex

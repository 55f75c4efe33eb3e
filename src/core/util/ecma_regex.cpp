#include "core/util/ecma_regex.h"

#include <QStringView>

namespace ecma_regex {

namespace {

// ECMAScript's white space and line terminators, written out: PCRE2's \s, \h, \v and \p{Xps} also
// take U+0085 and U+180E and leave out U+FEFF. The same set as text::isWhiteSpace.
constexpr QStringView kSpaceItems = u"\\t\\n\\x{0B}\\f\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
                                    u"\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";

// ECMAScript's "." stops at all four line terminators, PCRE2's only at the newline.
constexpr QStringView kAnyButLineTerminator = u"[^\\n\\r\\x{2028}\\x{2029}]";

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isClassEscape(char16_t c)
{
    return c == u'd' || c == u'D' || c == u'w' || c == u'W' || c == u's' || c == u'S';
}

bool hexFollows(QStringView p, qsizetype from, qsizetype count)
{
    if (from + count > p.size())
        return false;
    for (qsizetype k = from; k < from + count; ++k) {
        if (!isHexDigit(p[k]))
            return false;
    }
    return true;
}

// Translates the escape whose letter is at p[i] (after the backslash), other than \s and \S, and
// returns the index after it. Letters without a meaning in ECMAScript stand for themselves there,
// while PCRE2 gives many of them one (\h, \v, \R, \Q ...) or rejects them.
qsizetype translateEscape(QStringView p, qsizetype i, bool inClass, QString &out)
{
    const char16_t c = p[i].unicode();
    switch (c) {
    case u'v':
        out += u"\\x{0B}"; // PCRE2's \v is any vertical space
        return i + 1;
    case u'u':
        if (hexFollows(p, i + 1, 4)) {
            out += u"\\x{";
            out += p.sliced(i + 1, 4);
            out += u'}';
            return i + 5;
        }
        out += u'u';
        return i + 1;
    case u'x':
        if (hexFollows(p, i + 1, 2)) {
            out += u"\\x";
            out += p.sliced(i + 1, 2);
            return i + 3;
        }
        out += u'x'; // PCRE2 would read a lone \x as NUL
        return i + 1;
    case u'B':
    case u'k':
        // Word boundaries and named references have no meaning inside a class.
        if (!inClass)
            out += u'\\';
        out += QChar(c);
        return i + 1;
    case u'c':
        if (i + 1 < p.size() && isAsciiLetter(p[i + 1].unicode())) {
            out += u"\\c";
            out += p[i + 1];
            return i + 2;
        }
        out += u"\\\\c"; // a backslash and "c" when no control letter follows
        return i + 1;
    case u'd':
    case u'D':
    case u'w':
    case u'W':
    case u'b':
    case u't':
    case u'n':
    case u'f':
    case u'r':
        out += u'\\';
        out += QChar(c);
        return i + 1;
    default:
        if (!isAsciiLetter(c))
            out += u'\\'; // digits and punctuation mean the same in both
        out += QChar(c);
        return i + 1;
    }
}

// Translates the class opening at p[i] ("[") and returns the index after it. \S cannot be an item
// of a PCRE2 class that also leaves out U+FEFF, so a class holding it becomes a group: [a\S] is
// "a or not white space", [^a\S] is "white space but not a".
qsizetype translateClass(QStringView p, qsizetype i, QString &out)
{
    ++i;
    const bool negated = i < p.size() && p[i] == u'^';
    if (negated)
        ++i;
    // ECMAScript closes the class at a leading "]", PCRE2 would take it literally.
    if (i < p.size() && p[i] == u']') {
        out += negated ? u"(?s:.)" : u"(?!)";
        return i + 1;
    }

    QString body;
    bool nonSpace = false;
    bool afterClassEscape = false; // a "-" next to one is literal in ECMAScript, an error in PCRE2
    while (i < p.size() && p[i] != u']') {
        const char16_t c = p[i].unicode();
        if (c == u'\\' && i + 1 < p.size()) {
            const char16_t e = p[i + 1].unicode();
            afterClassEscape = isClassEscape(e);
            if (e == u's') {
                body += kSpaceItems;
                i += 2;
            } else if (e == u'S') {
                nonSpace = true;
                i += 2;
            } else {
                i = translateEscape(p, i + 1, true, body);
            }
            continue;
        }
        if (c == u'-' && (afterClassEscape ||
                          (i + 2 < p.size() && p[i + 1] == u'\\' && isClassEscape(p[i + 2].unicode())))) {
            body += u"\\-";
        } else if (c == u'[' || c == u'^') {
            // "[" could start a POSIX class in PCRE2; "^" could end up first in a rewritten class.
            body += u'\\';
            body += QChar(c);
        } else {
            body += QChar(c);
        }
        afterClassEscape = false;
        ++i;
    }
    if (i == p.size()) {
        // No closing "]": left unclosed so that compiling reports the error.
        out += negated ? u"[^" : u"[";
        out += body;
        return i;
    }
    ++i;

    if (!nonSpace) {
        out += negated ? u"[^" : u"[";
        out += body;
        out += u']';
    } else if (body.isEmpty()) {
        out += negated ? u"[" : u"[^";
        out += kSpaceItems;
        out += u']';
    } else if (!negated) {
        out += u"(?:[^";
        out += kSpaceItems;
        out += u"]|[";
        out += body;
        out += u"])";
    } else {
        out += u"(?:(?![";
        out += body;
        out += u"])[";
        out += kSpaceItems;
        out += u"])";
    }
    return i;
}

} // namespace

QString translate(const QString &pattern)
{
    const QStringView p(pattern);
    QString out;
    out.reserve(p.size() + 16);
    qsizetype i = 0;
    while (i < p.size()) {
        const char16_t c = p[i].unicode();
        if (c == u'\\') {
            if (i + 1 == p.size()) {
                out += u'\\'; // a trailing backslash is an error in both
                ++i;
            } else if (p[i + 1] == u's' || p[i + 1] == u'S') {
                out += p[i + 1] == u's' ? u"[" : u"[^";
                out += kSpaceItems;
                out += u']';
                i += 2;
            } else {
                i = translateEscape(p, i + 1, false, out);
            }
        } else if (c == u'[') {
            i = translateClass(p, i, out);
        } else if (c == u'$') {
            out += u"\\z"; // PCRE2's "$" also matches before a final newline
            ++i;
        } else if (c == u'.') {
            out += kAnyButLineTerminator;
            ++i;
        } else {
            out += QChar(c);
            ++i;
        }
    }
    return out;
}

QRegularExpression compile(const QString &pattern, bool caseInsensitive)
{
    return QRegularExpression(translate(pattern), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                  : QRegularExpression::NoPatternOption);
}

} // namespace ecma_regex

// Every literal the program passes to tr(), trf() or qsTr() must be a key of the text table, or
// an English user would read Spanish. The scan covers the C++ and QML sources under src/.
#include "core/l10n/text_table.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Texts that screens and message builders pass through tr() on purpose without a row: they
// are shown in Spanish in both languages.
const QSet<QString> &untranslatedTexts()
{
    static const QSet<QString> texts{};
    return texts;
}

struct Literal
{
    QString text;
    int line = 0;

    bool operator==(const Literal &) const = default;
    friend void PrintTo(const Literal &l, std::ostream *os)
    {
        *os << l.line << ": ";
        PrintTo(l.text, os);
    }
};

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

qsizetype skipBlanks(QStringView s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// Reads one C++ or JavaScript string literal starting at its opening quote, with its escapes.
// Returns the position after the closing quote, or -1 when the literal does not close.
qsizetype readQuoted(QStringView s, qsizetype i, QString &out)
{
    const QChar quote = s[i++];
    while (i < s.size()) {
        const QChar c = s[i++];
        if (c == quote)
            return i;
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        if (i >= s.size())
            return -1;
        const QChar e = s[i++];
        switch (e.unicode()) {
        case u'n':
            out.append(u'\n');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'u':
        case u'x': {
            const qsizetype digits = e == u'u' ? 4 : 2;
            bool ok = false;
            const uint code = s.mid(i, digits).toUInt(&ok, 16);
            if (!ok)
                return -1;
            out.append(QChar(char16_t(code)));
            i += digits;
            break;
        }
        default:
            out.append(e);
        }
    }
    return -1;
}

// A literal in any of the spellings the sources use: "…", '…' (QML), u"…", u8"…", u"…"_s,
// QStringLiteral("…"), and adjacent C++ literals, which the compiler joins.
qsizetype readLiteral(QStringView s, qsizetype i, QString &out)
{
    static const QStringView wrappers[] = {u"QStringLiteral", u"QString::fromUtf8"};
    for (QStringView w : wrappers) {
        if (s.mid(i).startsWith(w)) {
            const qsizetype open = skipBlanks(s, i + w.size());
            if (open < s.size() && s[open] == u'(')
                return readLiteral(s, skipBlanks(s, open + 1), out);
        }
    }
    bool any = false;
    while (true) {
        qsizetype at = i;
        if (s.mid(at).startsWith(u"u8"))
            at += 2;
        else if (at < s.size() && (s[at] == u'u' || s[at] == u'L'))
            ++at;
        if (at >= s.size() || (s[at] != u'"' && !(s[at] == u'\'' && at == i)))
            return any ? i : -1;
        const qsizetype end = readQuoted(s, at, out);
        if (end < 0)
            return -1;
        any = true;
        i = end;
        while (i < s.size() && isIdentifierChar(s[i]))
            ++i; // user-defined literal suffix such as _s
        i = skipBlanks(s, i);
    }
}

// The literal first arguments of every call of tr, trf, qsTr or spanishf (a stored text that is
// translated when shown), with the line of the call.
// Calls whose text is not a literal are left out: only literals can be checked here.
std::vector<Literal> trLiterals(QStringView source)
{
    static const QRegularExpression call(QStringLiteral("(?<![A-Za-z0-9_])(?:qsTr|trf|tr|spanishf)\\s*\\("));
    std::vector<Literal> found;
    auto it = call.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString text;
        if (readLiteral(source, skipBlanks(source, m.capturedEnd()), text) < 0)
            continue;
        const int line = int(source.first(m.capturedStart()).count(u'\n')) + 1;
        found.push_back({text, line});
    }
    return found;
}

TEST(SourceTexts, FindsTheLiteralsOfEveryKindOfCall)
{
    struct Case
    {
        const char *what;
        QStringView source;
        std::vector<Literal> expected;
    };
    const std::vector<Case> cases{
        {"C++ tr", u"auto t = localized::tr(u\"Ajustes\");", {{u"Ajustes"_s, 1}}},
        {"C++ trf", u"localized::trf(u\"quedan %d min\", {m})", {{u"quedan %d min"_s, 1}}},
        {"QStringLiteral", u"tr( QStringLiteral( \"Ver\" ) )", {{u"Ver"_s, 1}}},
        {"suffix", u"tr(u\"Ver\"_s)", {{u"Ver"_s, 1}}},
        {"joined literals", u"tr(u\"Episodio \"\n   u\"siguiente \")", {{u"Episodio siguiente "_s, 1}}},
        {"escapes", u"tr(\"Dice \\\"hola\\\" \\u00e1\")", {{u"Dice \"hola\" \u00e1"_s, 1}}},
        {"QML qsTr", u"Text {\n    text: qsTr(\"Ajustes\")\n}", {{u"Ajustes"_s, 2}}},
        {"QML single quotes", u"qsTr('Buscar')", {{u"Buscar"_s, 1}}},
        {"QML singleton", u"a\nb\nLocalized.trf(\"quedan %d h\", [h])", {{u"quedan %d h"_s, 3}}},
        {"split call", u"Localized.tr(\n    \"Ajustes\")", {{u"Ajustes"_s, 1}}},
        {"several", u"tr(\"a\") + tr(b) + qsTr(\"c\")", {{u"a"_s, 1}, {u"c"_s, 1}}},
        {"variable text", u"tr(name); trf(pattern, {n})", {}},
        {"other names", u"attr(\"x\"); qsTranslate(\"C\", \"y\"); strf(\"z\")", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trLiterals(c.source), c.expected);
    }
}

TEST(SourceTexts, UntranslatedTextsHaveNoRow)
{
    for (const QString &text : untranslatedTexts()) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text_table::english(text).isNull());
    }
}

// The names of other systems and their parts, which this program never runs on.
bool namesAnotherSystem(const QString &text)
{
    static const QRegularExpression names(
        QStringLiteral("\\b(?:macOS|Mac|iOS|tvOS|Android|Windows|Apple|AVKit|Llavero|Keychain|Info\\.plist)\\b"));
    return names.match(text).hasMatch();
}

// Every literal of a QML file, in either quote, with what stands before it on its line.
struct QmlLiteral
{
    QString text;
    QString before;
};
std::vector<QmlLiteral> qmlLiterals(QStringView source)
{
    std::vector<QmlLiteral> found;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'/' && i + 1 < source.size() && source[i + 1] == u'/') {
            while (i < source.size() && source[i] != u'\n')
                ++i;
            continue;
        }
        if (source[i] != u'"' && source[i] != u'\'')
            continue;
        QString text;
        const qsizetype end = readQuoted(source, i, text);
        if (end < 0)
            break;
        const qsizetype lineStart = source.first(i).lastIndexOf(u'\n') + 1;
        found.push_back({text, source.mid(lineStart, i - lineStart).toString()});
        i = end - 1;
    }
    return found;
}

TEST(SourceTexts, EveryLiteralPassedToTrIsAKey)
{
    const QDir root(QStringLiteral(PALIMOR_SOURCE_DIR));
    ASSERT_TRUE(root.exists(QStringLiteral("core/l10n/localized.h"))) << PALIMOR_SOURCE_DIR;

    int files = 0;
    QDirIterator it(root.path(),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"),
                     QStringLiteral("*.js"), QStringLiteral("*.mjs")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The table's own rows are data, not calls.
        if (path.endsWith(QStringLiteral("core/l10n/text_table.cpp")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        for (const Literal &literal : trLiterals(source)) {
            if (text_table::english(literal.text).isNull() && !untranslatedTexts().contains(literal.text)) {
                ADD_FAILURE() << root.relativeFilePath(path).toStdString() << ":" << literal.line
                              << ": no row for \"" << literal.text.toStdString() << "\"";
            }
            // What the screens say is true on this system.
            if (namesAnotherSystem(literal.text) || namesAnotherSystem(text_table::english(literal.text).toString())) {
                ADD_FAILURE() << root.relativeFilePath(path).toStdString() << ":" << literal.line
                              << ": another system named in \"" << literal.text.toStdString() << "\"";
            }
        }
        if (path.endsWith(QStringLiteral(".qml"))) {
            static const QRegularExpression spanish(QStringLiteral("[áéíóúñ¿¡]"));
            static const QRegularExpression translated(QStringLiteral("(?:qsTr|tr|trf)\\s*\\(\\s*$"));
            for (const QmlLiteral &literal : qmlLiterals(source)) {
                if (namesAnotherSystem(literal.text))
                    ADD_FAILURE() << root.relativeFilePath(path).toStdString() << ": another system named in \""
                                  << literal.text.toStdString() << "\"";
                // A Spanish text shown without the table; object names are not shown.
                if (spanish.match(literal.text).hasMatch() && !translated.match(literal.before).hasMatch() &&
                    !literal.before.contains(u"objectName"_s))
                    ADD_FAILURE() << root.relativeFilePath(path).toStdString() << ": not through the table: \""
                                  << literal.text.toStdString() << "\"";
            }
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace

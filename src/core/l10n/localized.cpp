/*
 * Keeps the process-wide interface language and translates Spanish keys through text_table. A
 * lazily built LanguageState holds the chosen language and whether the system locale is Spanish,
 * and every tr() reads it to pick the key or its English row. fill() puts arguments into the first
 * "%d" or "%s" again and again. matchPattern() works the other way, recovering the values a stored
 * Spanish text was built with so trStored() can rebuild it in English. Language changes emit
 * languageChanged on the shared instance only when the effective language may differ.
 */
#include "core/l10n/localized.h"

#include "core/l10n/text_table.h"
#include "core/util/number_format.h"
#include "core/util/text.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <vector>

namespace {

// The language and the Spanish flag are atomics so tr() can read them from any thread without
// locking; the QString code needs the mutex.
struct LanguageState
{
    std::atomic<AppLanguage> current{AppLanguage::system};
    std::atomic<bool> systemIsSpanish{false};
    QMutex codeMutex;
    QString systemCode;
};

// Spanish when the primary language subtag is "es", in any case: "es", "es-419", "es_MX.UTF-8".
// Comparing the subtag rather than a bare prefix keeps other codes that begin with "es" apart.
bool isSpanishCode(QStringView code)
{
    const QString lower = text::toLower(text::trimmedView(code));
    qsizetype end = 0;
    // Only the leading letters form the subtag: "es_MX.UTF-8" stops at '_' giving "es", while
    // "est" stays "est" and is not Spanish.
    while (end < lower.size() && lower[end].isLetter())
        ++end;
    return QStringView(lower).first(end) == u"es";
}

LanguageState &state()
{
    // Created on first use and never freed; the code and its flag come from the system locale
    // until setSystemLanguageCode replaces them.
    static LanguageState *s = [] {
        auto *created = new LanguageState;
        created->systemCode = QLocale::system().name();
        created->systemIsSpanish = isSpanishCode(created->systemCode);
        return created;
    }();
    return *s;
}

qsizetype firstPlaceholder(QStringView text)
{
    // Stopping one short of the end means a trailing '%' is never paired with a character past the
    // text.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%' && (text[i + 1] == u'd' || text[i + 1] == u's'))
            return i;
    }
    return -1;
}

template <typename Args, typename TextOf>
QString fill(QString text, const Args &args, TextOf textOf)
{
    for (const auto &arg : args) {
        // Arguments beyond the placeholders are dropped, and placeholders beyond the arguments
        // stay in the text.
        const qsizetype at = firstPlaceholder(text);
        if (at < 0)
            break;
        text.replace(at, 2, textOf(arg));
    }
    return text;
}

QString variantText(const QVariant &value)
{
    // Numbers from QML arrive as doubles, so 2 prints "2" rather than "2.0"; other types use
    // QVariant's own text.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return number_format::shortest(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

// The values that make `text` from `pattern`, whose "%d" stand for whole numbers and "%s" for
// any text; false when `text` is not made so.
bool matchPattern(QStringView pattern, QStringView text, QStringList &values)
{
    const qsizetype at = firstPlaceholder(pattern);
    if (at < 0)
        return pattern == text;
    if (!text.startsWith(pattern.first(at)))
        return false;
    const QStringView rest = pattern.sliced(at + 2);
    const QStringView after = text.sliced(at);
    const qsizetype filled = values.size();
    if (pattern[at + 1] == u'd') {
        // A "%d" takes an optional minus and ASCII digits only; a lone "-" fails because no digit
        // follows. Example: "quedan %d min" against "quedan 12 min" keeps "quedan ", reads "12",
        // then matches " min".
        qsizetype end = after.startsWith(u'-') ? 1 : 0;
        const qsizetype digits = end;
        while (end < after.size() && after[end].isDigit() && after[end].unicode() < 128)
            ++end;
        if (end == digits)
            return false;
        values.append(after.first(end).toString());
        if (matchPattern(rest, after.sliced(end), values))
            return true;
        // Dropping what this level and deeper levels appended keeps values aligned with the
        // placeholders when the match backs out.
        values.resize(filled);
        return false;
    }
    // A text of one character or more, the shortest that lets the rest match.
    for (qsizetype end = 1; end <= after.size(); ++end) {
        values.append(after.first(end).toString());
        if (matchPattern(rest, after.sliced(end), values))
            return true;
        values.resize(filled);
    }
    return false;
}

} // namespace

namespace localized {

Arg::Arg(double value)
    : m_text(number_format::shortest(value))
{}

QString tr(QStringView text)
{
    // Without English, or for a text missing from the table, the text comes back copied unchanged.
    if (Localized::usesEnglish()) {
        const QStringView english = text_table::english(text);
        // The table's texts are static literals: share them instead of copying.
        if (!english.isNull())
            return QString::fromRawData(english.data(), english.size());
    }
    return text.toString();
}

QString trf(QStringView text, std::initializer_list<Arg> args)
{
    return fill(tr(text), args, [](const Arg &arg) { return arg.text(); });
}

QString trf(QStringView text, const QStringList &args)
{
    return fill(tr(text), args, [](const QString &arg) { return arg; });
}

QString number(qint64 value)
{
    return Localized::usesEnglish() ? number_format::grouped(value, u',')
                                    : number_format::grouped(value, u'.', 2);
}

QString count(qint64 value, QStringView one, QStringView several)
{
    return number(value) + u' ' + tr(value == 1 ? one : several);
}

QString spanishf(QStringView text, std::initializer_list<Arg> args)
{
    return fill(text.toString(), args, [](const Arg &arg) { return arg.text(); });
}

QString trStored(QStringView text)
{
    // Stored texts are already Spanish, so a Spanish interface shows them as they are.
    if (!Localized::usesEnglish())
        return text.toString();
    if (!text_table::english(text).isNull())
        return tr(text);
    // The rows with placeholders, found once.
    static const std::vector<text_table::Row> patterns = [] {
        std::vector<text_table::Row> out;
        for (const text_table::Row &row : text_table::rows()) {
            if (firstPlaceholder(row.spanish) >= 0)
                out.push_back(row);
        }
        return out;
    }();
    // The first row that matches wins, so the table's order settles texts that several patterns
    // could make.
    for (const text_table::Row &row : patterns) {
        QStringList values;
        if (matchPattern(row.spanish, text, values))
            return fill(row.english.toString(), values, [](const QString &value) { return value; });
    }
    return text.toString();
}

} // namespace localized

Localized *Localized::shared()
{
    static Localized *instance = new Localized;
    return instance;
}

AppLanguage Localized::current()
{
    return state().current.load();
}

void Localized::setCurrent(AppLanguage language)
{
    // exchange returns the old value, so setting the same language again emits nothing.
    if (state().current.exchange(language) != language)
        Q_EMIT shared()->languageChanged();
}

QString Localized::systemLanguageCode()
{
    LanguageState &s = state();
    QMutexLocker lock(&s.codeMutex);
    return s.systemCode;
}

void Localized::setSystemLanguageCode(QStringView code)
{
    LanguageState &s = state();
    {
        QMutexLocker lock(&s.codeMutex);
        s.systemCode = code.toString();
    }
    const bool spanish = isSpanishCode(code);
    // A new system code matters only while the language follows the system; otherwise the
    // effective language is unchanged and nothing is emitted.
    if (s.systemIsSpanish.exchange(spanish) != spanish && current() == AppLanguage::system)
        Q_EMIT shared()->languageChanged();
}

bool Localized::usesEnglish()
{
    switch (current()) {
    case AppLanguage::english:
        return true;
    case AppLanguage::spanish:
        return false;
    case AppLanguage::system:
        break;
    }
    return !state().systemIsSpanish.load();
}

QString Localized::tr(const QString &text) const
{
    return localized::tr(text);
}

QString Localized::trf(const QString &text, const QVariantList &args) const
{
    // QML passes arguments as QVariants, turned into text by variantText.
    return fill(localized::tr(text), args, variantText);
}

QString Localized::currentName() const
{
    return enumName(current());
}

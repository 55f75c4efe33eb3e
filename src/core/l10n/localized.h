#pragma once

#include "core/models/enums.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariantList>

#include <concepts>
#include <initializer_list>

// The interface is written in Spanish: the Spanish text itself is the key of the text table, and
// tr() gives its English text while the interface language is English. Texts joined from
// fragments translate fragment by fragment; names from playlists and server messages pass
// through untouched.
//
// C++ callers (view models, message builders):
//     localized::tr(u"Ajustes")
//     localized::trf(u"quedan %d h %d min", {hours, minutes})
// A view model that keeps a translated text builds it again on Localized::languageChanged and
// emits its own NOTIFY signal.
//
// QML screens write their texts with qsTr(), which reaches the table through TableTranslator:
//     text: qsTr("Ajustes")
//     text: Localized.trf(qsTr("quedan %d min"), [minutes])
//     text: qsTr("Bloqueado. Hay") + " " + count + " " + qsTr("títulos escondidos del catálogo.")
// QQmlEngine::retranslate() re-evaluates every binding that called qsTr(), so texts on screen
// follow a change of language. (An English text that is also a key translates to itself, so trf
// over a text qsTr() already translated is safe.) Localized.tr()/trf() with a literal suit code
// that builds a text once, such as a handler; a binding using them alone is not re-evaluated.
//
// The application wires this once at start-up:
//     app.installTranslator(&tableTranslator);
//     qmlRegisterSingletonInstance("Palimor.Core", 1, 0, "Localized", Localized::shared());
//     QObject::connect(Localized::shared(), &Localized::languageChanged, &engine,
//                      &QQmlEngine::retranslate);
namespace localized {

// One argument of trf() in its usual text form: integers in decimal, doubles in their shortest
// form ("2", "1.5"), texts as they are.
class Arg
{
public:
    template <std::integral T>
    requires(!std::same_as<T, bool>) Arg(T value)
        : m_text(QString::number(value))
    {}
    Arg(double value);
    Arg(const QString &value)
        : m_text(value)
    {}
    Arg(QStringView value)
        : m_text(value.toString())
    {}
    Arg(const char16_t *value)
        : m_text(QString::fromUtf16(value))
    {}

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The English text when the interface uses English and the table has the key; else the text.
QString tr(QStringView text);

// tr(text), then each argument in order replaces the first "%d" or "%s" of the text as it stands,
// searching from the start every time. Other forms such as "%.1f" are left alone.
QString trf(QStringView text, std::initializer_list<Arg> args);
QString trf(QStringView text, const QStringList &args);

// A whole number as the interface language writes it: "200,000" in English, "200.000" in Spanish
// (where four digits stand ungrouped: "1000").
QString number(qint64 value);

// A count and its noun in the interface language: the number as number() writes it, a blank and
// tr() of `one` when the count is exactly 1, else of `several` ("1 título", "2 títulos", "200,000
// titles"). Both languages use the singular for one alone, so the pair of keys is all it needs.
QString count(qint64 value, QStringView one, QStringView several);

// `text` with each argument in place of its "%d" or "%s", in Spanish whatever the interface
// language: a text that is stored (a download's failure) and translated when shown, by trStored().
QString spanishf(QStringView text, std::initializer_list<Arg> args);

// A text the program stored in Spanish, in the interface's language: tr(text) when the text is a
// key; else, when it was made from a key with placeholders ("%d" standing for a whole number, "%s"
// for any text), that key's English with the same values in place. Other texts (a server's own
// words) come back as they are.
QString trStored(QStringView text);

} // namespace localized

// The interface language. Process-wide; tr() reads it at every call, from any thread.
class Localized : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString current READ currentName NOTIFY languageChanged)
    Q_PROPERTY(bool usesEnglish READ usesEnglishNow NOTIFY languageChanged)

public:
    // The instance that QML registers as its "Localized" singleton and that signals changes.
    static Localized *shared();

    static AppLanguage current();
    // Start-up sets it from the loaded settings, the controller whenever settings are replaced.
    static void setCurrent(AppLanguage language);

    // The language code of the platform's locale, as start-up reads it ("es", "en", "es-419").
    // Until start-up records it, the code of the system locale is used.
    static QString systemLanguageCode();
    static void setSystemLanguageCode(QStringView code);

    // True for english, false for spanish; for system, true unless the system language is Spanish.
    static bool usesEnglish();

    Q_INVOKABLE QString tr(const QString &text) const;
    Q_INVOKABLE QString trf(const QString &text, const QVariantList &args) const;

Q_SIGNALS:
    // The effective language may have changed: texts on screen have to be built again.
    void languageChanged();

private:
    Localized() = default;
    QString currentName() const;
    bool usesEnglishNow() const { return usesEnglish(); }
};

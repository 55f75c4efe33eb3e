#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

class QUrl;

// An address (RFC 3986 URI reference), parsed leniently. The value keeps one text and the
// positions of its components, so it costs little more than the text to keep and to copy.
// The text form is the parsed text with the scheme and an ASCII host lower-cased; everything
// else stays as written, so parse(text form) gives the same value again.
class Uri
{
public:
    Uri() = default;

    static std::optional<Uri> parse(QStringView text);
    // Keeps a reference to the text itself instead of a copy when it needs no normalisation.
    static std::optional<Uri> parse(const QString &text);

    const QString &toString() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    bool hasScheme() const { return m_schemeEnd > 0; }
    QStringView scheme() const; // lower case, without ":"
    bool hasAuthority() const { return m_hostStart >= 0; }
    QStringView authority() const;
    QStringView userInfo() const; // empty when absent
    QStringView host() const;     // without the brackets of an IPv6 literal
    std::optional<int> port() const;
    QStringView path() const;
    bool hasQuery() const { return m_queryStart >= 0; }
    QStringView query() const; // without "?"
    bool hasFragment() const { return m_fragmentStart >= 0; }
    QStringView fragment() const; // without "#"

    // The text with every character that may not appear in an address percent-encoded
    // (non-ASCII as UTF-8), existing "%XX" escapes kept: what goes over the wire.
    QByteArray toEncoded() const;
    QUrl toQUrl() const;

    friend bool operator==(const Uri &a, const Uri &b) { return a.m_text == b.m_text; }

private:
    static std::optional<Uri> parseText(QStringView text, const QString *shared);

    // Where the authority begins and where its port separator is follow from the positions kept:
    // catalogue items hold two addresses each by the hundred thousand, so every position counts.
    qsizetype authorityStart() const { return m_schemeEnd > 0 ? m_schemeEnd + 3 : 2; } // after "//"
    qsizetype portSeparator() const; // the ":" before a port; -1 when there is none

    QString m_text;
    qint32 m_schemeEnd = 0;      // index of ":" after the scheme; 0 when there is no scheme
    qint32 m_hostStart = -1;     // inside the brackets of an IP literal; -1 when there is no authority
    qint32 m_hostEnd = -1;       // at ":", "]" or the end of the authority
    qint32 m_pathStart = 0;      // after the scheme and the authority
    qint32 m_queryStart = -1;    // after "?"
    qint32 m_fragmentStart = -1; // after "#"
};

size_t qHash(const Uri &u, size_t seed = 0) noexcept;

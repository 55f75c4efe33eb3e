#include "core/parsers/m3u_parser.h"

#include "core/parsers/playlist_utils.h"
#include "core/parsers/text_scan.h"
#include "core/util/text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace m3u_parser {

namespace {

using text_scan::upperStartsWith;

// Calls sink(name, value) for every name="value" in the line, in order. The name runs back from
// the "=" to the nearest blank, ":" or ","; that position is tracked while walking forward (values
// included), so a long line without blanks costs one pass instead of one back-scan per "=".
template <typename Sink>
void scanAttributes(QStringView line, Sink &&sink)
{
    const qsizetype n = line.size();
    const char16_t *s = line.utf16();
    qsizetype nameStart = 0;
    const auto isBreak = [](char16_t c) { return c == u':' || c == u',' || text_scan::isBlank(c); };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (c == u'=' && i + 1 < n && s[i + 1] == u'"') {
            const QStringView name(s + nameStart, i - nameStart);
            const qsizetype valueStart = i + 2;
            qsizetype j = valueStart;
            while (j < n && s[j] != u'"') {
                if (isBreak(s[j]))
                    nameStart = j + 1;
                ++j;
            }
            if (!name.isEmpty())
                sink(name, QStringView(s + valueStart, j - valueStart));
            i = j + 1; // after the closing quote
            continue;
        }
        if (isBreak(c))
            nameStart = i + 1;
        ++i;
    }
}

QStringView displayTitleView(QStringView line)
{
    const qsizetype lastQuote = line.lastIndexOf(u'"');
    if (lastQuote >= 0) {
        // A comma inside a quoted value never cuts the title: with no comma after the last
        // quote there is no title at all.
        const QStringView tail = line.sliced(lastQuote + 1);
        const qsizetype comma = tail.indexOf(u',');
        return comma < 0 ? QStringView() : text::trimmedView(tail.sliced(comma + 1));
    }
    const qsizetype comma = line.lastIndexOf(u',');
    return comma < 0 ? QStringView() : text::trimmedView(line.sliced(comma + 1));
}

// The attributes an entry uses, as views of the text being read.
struct Attributes
{
    std::optional<QStringView> groupTitle;
    std::optional<QStringView> tvgName;
    std::optional<QStringView> tvgLogo;
    std::optional<QStringView> tvgId;
    std::optional<QStringView> tvgChno;
};

Attributes entryAttributes(QStringView line)
{
    using text_scan::equalsFolded;
    Attributes a;
    scanAttributes(line, [&a](QStringView name, QStringView value) {
        // Names are compared lower-cased; only ASCII letters lower-case onto these names.
        switch (name.size()) {
        case 6:
            if (equalsFolded(name, u"tvg-id"))
                a.tvgId = value;
            break;
        case 8:
            if (equalsFolded(name, u"tvg-name"))
                a.tvgName = value;
            else if (equalsFolded(name, u"tvg-logo"))
                a.tvgLogo = value;
            else if (equalsFolded(name, u"tvg-chno"))
                a.tvgChno = value;
            break;
        case 11:
            if (equalsFolded(name, u"group-title"))
                a.groupTitle = value;
            break;
        default:
            break;
        }
    });
    return a;
}

// Texts many items carry: one shared copy per distinct value keeps 200k-entry lists small.
class SharedTexts
{
public:
    struct Group
    {
        QString title;
        QString categoryId;
        playlist_utils::WordSet words;
    };

    // The group of an entry, keyed by its trimmed text (a view of the text being read); the
    // classification sees the group as written, the catalogue the default name for an empty one.
    const Group &group(QStringView trimmed)
    {
        if (m_lastGroup && m_lastGroupKey == trimmed)
            return *m_lastGroup;
        auto it = m_groups.find(trimmed);
        if (it == m_groups.end()) {
            const QString title =
                trimmed.isEmpty() ? playlist_utils::kNoCategory.toString() : trimmed.toString();
            it = m_groups.insert(trimmed, Group{title, playlist_utils::categoryIdFor(title),
                                                playlist_utils::wordsOf(trimmed)});
        }
        m_lastGroupKey = trimmed;
        m_lastGroup = &it.value();
        return *m_lastGroup;
    }

    QString extension(QStringView ext)
    {
        for (const QString &e : m_extensions) {
            if (e == ext)
                return e;
        }
        QString e = ext.toString();
        if (m_extensions.size() < 16)
            m_extensions.append(e);
        return e;
    }

private:
    QHash<QStringView, Group> m_groups; // node-based: references stay valid as it grows
    QStringView m_lastGroupKey;
    const Group *m_lastGroup = nullptr;
    QList<QString> m_extensions;
};

// "live-12", sized exactly: 200k of them are kept.
QString itemId(MediaKind kind, const QString &number)
{
    const std::string_view wire = wireView(kind);
    QString id(qsizetype(wire.size()) + 1 + number.size(), Qt::Uninitialized);
    QChar *d = id.data();
    for (char c : wire)
        *d++ = QLatin1Char(c);
    *d++ = u'-';
    std::copy(number.cbegin(), number.cend(), d);
    return id;
}

struct Pending
{
    Attributes attributes;
    std::optional<QStringView> group;
    QStringView title;
};

MediaItem buildEntry(qint64 n, const Pending &p, Uri uri, SharedTexts &shared)
{
    MediaItemFields f;
    if (!p.title.isEmpty())
        f.name = p.title.toString();
    else if (p.attributes.tvgName)
        f.name = p.attributes.tvgName->toString();
    else
        f.name = playlist_utils::kChannelPrefix.toString() + QString::number(n);

    const SharedTexts::Group &g = shared.group(p.group ? text::trimmedView(*p.group) : QStringView());
    f.kind = playlist_utils::classify(g.words, f.name, uri);
    f.streamID = QString::number(n);
    f.id = itemId(f.kind, f.streamID);
    if (p.attributes.tvgLogo) {
        const QStringView logo = text::trimmedView(*p.attributes.tvgLogo);
        if (!logo.isEmpty())
            f.logo = playlist_utils::makeUrl(logo.toString());
    }
    f.categoryID = g.categoryId;
    f.groupTitle = g.title;
    const QStringView ext = playlist_utils::pathExtensionView(uri);
    if (!ext.isEmpty())
        f.containerExtension = shared.extension(ext);
    f.directURL = std::move(uri);
    if (p.attributes.tvgId) {
        const QStringView id = text::trimmedView(*p.attributes.tvgId);
        if (!id.isEmpty())
            f.epgChannelID = id.toString();
    }
    if (p.attributes.tvgChno)
        f.number = text_scan::readInteger(*p.attributes.tvgChno);
    return MediaItem(std::move(f));
}

} // namespace

PlaylistParseResult parse(QStringView text)
{
    PlaylistParseResult result;
    SharedTexts shared;
    Pending pending;
    qint64 n = 0;
    text_scan::Lines lines(text);
    QStringView line;
    while (lines.next(line)) {
        if (line.front() == u'#') {
            if (upperStartsWith(line, u"#EXTM3U")) {
                // The header; its guide addresses are not used.
            } else if (upperStartsWith(line, u"#EXTINF")) {
                pending.attributes = entryAttributes(line);
                pending.title = displayTitleView(line);
                pending.group = pending.attributes.groupTitle;
            } else if (upperStartsWith(line, u"#EXTGRP")) {
                const qsizetype colon = line.indexOf(u':');
                if (colon >= 0)
                    pending.group = text::trimmedView(line.sliced(colon + 1));
            }
            // Any other directive (#EXTVLCOPT, #KODIPROP ...) keeps the pending entry.
            continue;
        }
        if (auto uri = playlist_utils::makeUrl(line.toString())) {
            ++n;
            result.items.append(buildEntry(n, pending, std::move(*uri), shared));
        }
        pending = Pending();
    }
    return result;
}

QHash<QString, QString> parseAttributes(QStringView line)
{
    QHash<QString, QString> out;
    scanAttributes(line, [&out](QStringView name, QStringView value) {
        out.insert(text::toLower(name), value.toString());
    });
    return out;
}

QString displayTitle(QStringView line)
{
    return displayTitleView(line).toString();
}

} // namespace m3u_parser

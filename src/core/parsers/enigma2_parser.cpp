#include "core/parsers/enigma2_parser.h"

#include "core/parsers/playlist_bytes.h"
#include "core/parsers/playlist_utils.h"
#include "core/parsers/text_scan.h"
#include "core/util/entry_limit.h"
#include "core/util/text.h"

#include <algorithm>

namespace enigma2_parser {

namespace {

using text_scan::upperStartsWith;

bool equalsAsciiCaseInsensitive(QStringView s, QStringView upper)
{
    if (s.size() != upper.size())
        return false;
    for (qsizetype k = 0; k < s.size(); ++k) {
        char16_t c = s[k].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != upper[k].unicode())
            return false;
    }
    return true;
}

// Removes what /\s*\((TV|RADIO)\)\s*$/i matches: a trailing "(TV)" or "(RADIO)" marker with the
// blanks around it. ECMAScript's case-insensitive matching never maps non-ASCII letters onto
// ASCII ones, so the letters compare as ASCII.
QString withoutKindSuffix(QString s)
{
    const QStringView v(s);
    qsizetype end = v.size();
    while (end > 0 && text::isWhiteSpace(v[end - 1].unicode()))
        --end;
    if (end == 0 || v[end - 1] != u')')
        return s;
    const qsizetype open = v.first(end).lastIndexOf(u'(');
    if (open < 0)
        return s;
    const QStringView marker = v.sliced(open + 1, end - 1 - open - 1);
    if (!equalsAsciiCaseInsensitive(marker, u"TV") && !equalsAsciiCaseInsensitive(marker, u"RADIO"))
        return s;
    qsizetype start = open;
    while (start > 0 && text::isWhiteSpace(v[start - 1].unicode()))
        --start;
    s.truncate(start);
    return s;
}

// Bouquet and service names: percent-decoded, "_" written as a blank, the kind marker removed.
QString cleanName(QStringView raw)
{
    QString s = playlist_utils::safePercentDecode(raw);
    s.replace(u'_', u' ');
    return text::trimmed(withoutKindSuffix(std::move(s)));
}

// The reading state, fed line by line: the current group and the last accepted service carry
// over from one line to the next, and from one piece of the text to the next.
class Reader
{
public:
    void read(QStringView text)
    {
        text_scan::Lines lines(text);
        QStringView line;
        while (lines.next(line))
            readLine(line);
    }

    PlaylistParseResult finish(bool mentionsService)
    {
        if (m_result.items.isEmpty() && mentionsService)
            m_result.warnings.append(ParseWarning(ParseWarningCode::enigma2WithoutHttp));
        return std::move(m_result);
    }

private:
    void readLine(QStringView line)
    {
        if (upperStartsWith(line, u"#NAME")) {
            const QStringView name = text::trimmedView(line.sliced(5));
            if (!name.isEmpty()) {
                m_group = cleanName(name);
                m_categoryId = playlist_utils::categoryIdFor(m_group);
            }
        } else if (upperStartsWith(line, u"#DESCRIPTION")) {
            const QStringView description = text::trimmedView(line.sliced(12));
            if (!description.isEmpty() && m_lastAccepted >= 0) {
                const MediaItem &last = m_result.items.at(m_lastAccepted);
                if (last.name().startsWith(playlist_utils::kChannelPrefix))
                    m_result.items[m_lastAccepted] = last.copyWith(std::nullopt, description.toString());
            }
            // A description applies at most once.
            m_lastAccepted = -1;
        } else if (upperStartsWith(line, u"#SERVICE")) {
            const QStringView service = text::trimmedView(line.sliced(8));
            // Fields 1 to 10 are the service reference, 11 the address, the rest the name
            // (which may itself hold ":").
            qsizetype addressStart = 0;
            int colons = 0;
            for (; colons < 10; ++colons) {
                const qsizetype colon = service.indexOf(u':', addressStart);
                if (colon < 0)
                    break;
                addressStart = colon + 1;
            }
            if (colons < 10)
                return;
            const qsizetype addressEnd = service.indexOf(u':', addressStart);
            const QStringView address = addressEnd < 0
                                            ? service.sliced(addressStart)
                                            : service.sliced(addressStart, addressEnd - addressStart);
            if (!text_scan::containsFolded(address, u"http"))
                return;
            auto uri = playlist_utils::makeUrl(playlist_utils::safePercentDecode(address));
            if (!uri)
                return;

            ++m_n;
            const QStringView rawName =
                addressEnd < 0 ? QStringView() : text::trimmedView(service.sliced(addressEnd + 1));
            const QString name =
                rawName.isEmpty() ? cleanName(playlist_utils::kChannelPrefix.toString() + QString::number(m_n))
                                  : cleanName(rawName);
            MediaItemFields f;
            f.kind = playlist_utils::classify(m_group, name, *uri);
            f.streamID = QString::number(m_n);
            f.id = wireString(f.kind) + u'-' + f.streamID;
            f.name = name;
            f.categoryID = m_categoryId;
            f.groupTitle = m_group;
            const QString ext = playlist_utils::pathExtensionOf(*uri);
            if (!ext.isEmpty())
                f.containerExtension = ext;
            f.directURL = std::move(uri);
            f.number = m_n;
            if (m_result.items.size() >= entry_limit::kMaxEntries)
                throw TooManyEntriesError();
            m_lastAccepted = m_result.items.size();
            m_result.items.append(MediaItem(std::move(f)));
        }
    }

    PlaylistParseResult m_result;
    QString m_group = playlist_utils::kNoCategory.toString();
    QString m_categoryId = playlist_utils::categoryIdFor(m_group);
    qint64 m_n = 0;
    qsizetype m_lastAccepted = -1;
};

} // namespace

PlaylistParseResult parse(QStringView text)
{
    Reader reader;
    reader.read(text);
    return reader.finish(text.contains(u"#SERVICE"));
}

PlaylistParseResult parse(const PlaylistBytes &bytes)
{
    // Decoded a piece at a time, each piece ending at a line break.
    constexpr qsizetype kPiece = 1 << 20;
    const QByteArray &b = bytes.bytes();
    Reader reader;
    qsizetype from = 0;
    while (from < b.size()) {
        qsizetype to = std::min(b.size(), from + kPiece);
        while (to < b.size() && b[to] != '\n' && b[to] != '\r')
            ++to;
        reader.read(bytes.decode(from, to));
        from = to;
    }
    // "#SERVICE" is ASCII: found in the bytes exactly where it is in the text.
    return reader.finish(b.contains("#SERVICE"));
}

} // namespace enigma2_parser

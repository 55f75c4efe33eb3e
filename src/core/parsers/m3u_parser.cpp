#include "core/parsers/m3u_parser.h"

#include "core/parsers/playlist_bytes.h"
#include "core/parsers/playlist_utils.h"
#include "core/parsers/text_scan.h"
#include "core/util/big_block.h"
#include "core/util/entry_limit.h"
#include "core/util/parallel.h"
#include "core/util/text.h"
#include "core/util/text_block.h"

#include <QThreadPool>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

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

// A running number in decimal.
class Decimal
{
public:
    explicit Decimal(quint64 n)
    {
        do {
            *--m_begin = char16_t(u'0' + n % 10);
            n /= 10;
        } while (n != 0);
    }
    QStringView view() const { return QStringView(m_begin, std::end(m_digits)); }

private:
    char16_t m_digits[20];
    char16_t *m_begin = std::end(m_digits);
};

constexpr qsizetype kLongestWire = [] {
    size_t longest = 0;
    for (std::string_view w : EnumInfo<MediaKind>::wires)
        longest = std::max(longest, w.size());
    return qsizetype(longest);
}();

// The wire string of a kind ("live"), as UTF-16.
class Wire
{
public:
    explicit Wire(MediaKind kind)
        : m_size(qsizetype(wireView(kind).size()))
    {
        std::copy(wireView(kind).begin(), wireView(kind).end(), m_text);
    }
    QStringView view() const { return QStringView(m_text, m_size); }

private:
    char16_t m_text[kLongestWire];
    qsizetype m_size;
};

struct Pending
{
    Attributes attributes;
    std::optional<QStringView> group;
    QStringView title;
};

// The entry numbered n for an address line; none when the line makes no URI.
std::optional<MediaItem> buildEntry(quint64 n, const Pending &p, QStringView address,
                                    playlist_utils::SharedTexts &shared, TextArena &arena)
{
    const Decimal number(n);
    // The title, else the attribute tvg-name as written, else "Canal " + n.
    const bool named = !p.title.isEmpty() || p.attributes.tvgName;
    const QStringView name = !p.title.isEmpty() ? p.title : p.attributes.tvgName.value_or(QStringView());
    const QStringView logo = p.attributes.tvgLogo ? text::trimmedView(*p.attributes.tvgLogo) : QStringView();
    const QStringView guideId = p.attributes.tvgId ? text::trimmedView(*p.attributes.tvgId) : QStringView();

    // The entry's own texts, the address included, go to one block shared with the entries
    // around it.
    const qsizetype nameSize =
        named ? name.size() : playlist_utils::kChannelPrefix.size() + number.view().size();
    TextBlock &block = arena.room(address.size() + 2 * number.view().size() + kLongestWire + 1 + nameSize +
                                      logo.size() + guideId.size(),
                                  6);
    std::optional<Uri> uri = playlist_utils::makeUrl(block.add(address));
    if (!uri)
        return std::nullopt;
    MediaItemFields f;
    f.streamID = block.add(number.view());
    f.name = named ? block.add(name) : block.add({playlist_utils::kChannelPrefix, number.view()});
    const playlist_utils::SharedTexts::Group &g =
        shared.group(p.group ? text::trimmedView(*p.group) : QStringView());
    f.kind = playlist_utils::classify(g.words, f.name, *uri);
    f.id = block.add({Wire(f.kind).view(), u"-", number.view()});
    if (!logo.isEmpty())
        f.logo = playlist_utils::makeUrl(block.add(logo));
    if (!guideId.isEmpty())
        f.epgChannelID = block.add(guideId);

    f.categoryID = g.categoryId;
    f.groupTitle = g.title;
    const QStringView ext = playlist_utils::pathExtensionView(*uri);
    if (!ext.isEmpty())
        f.containerExtension = shared.extension(ext);
    f.directURL = std::move(uri);
    if (p.attributes.tvgChno)
        f.number = text_scan::readInteger(*p.attributes.tvgChno);
    return MediaItem(std::move(f));
}

bool isAddressLine(QStringView line)
{
    return line.front() != u'#';
}

// The entries of a piece of the text, numbered on from `before`.
QList<MediaItem> readPiece(QStringView piece, qint64 before, qint64 expected)
{
    QList<MediaItem> items;
    if (expected > 0)
        items.reserve(expected);
    playlist_utils::SharedTexts shared;
    TextArena arena;
    Pending pending;
    qint64 n = before;
    text_scan::Lines lines(piece);
    QStringView line;
    while (lines.next(line)) {
        if (!isAddressLine(line)) {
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
        if (auto item = buildEntry(quint64(n + 1), pending, line, shared, arena)) {
            ++n;
            items.append(std::move(*item));
        }
        pending = Pending();
    }
    return items;
}

// How many entries a piece holds: its address lines that make a URI.
qint64 countEntries(QStringView piece)
{
    qint64 n = 0;
    text_scan::Lines lines(piece);
    QStringView line;
    while (lines.next(line)) {
        if (isAddressLine(line) && playlist_utils::makesUrl(line))
            ++n;
    }
    return n;
}

// The start of the first #EXTINF line that begins after `from`; `n` when there is none.
qsizetype nextEntryStart(const char16_t *s, qsizetype from, qsizetype n)
{
    qsizetype i = from;
    while (true) {
        i = text_scan::findLineBreak(s, i, n);
        while (i < n && (s[i] == u'\n' || s[i] == u'\r'))
            ++i;
        if (i >= n)
            return n;
        if (s[i] == u'#' && upperStartsWith(QStringView(s + i, n - i), u"#EXTINF"))
            return i;
    }
}

// Below this size a list is read in one piece: splitting would cost more than it saves.
constexpr qsizetype kPieceSize = 1 << 20;

// The same as nextEntryStart over the bytes of the text. Only ASCII "#EXTINF" lines are taken:
// a line that merely upper-cases to it is read as it would be, it just starts no piece.
qsizetype nextEntryStartInBytes(const char *s, qsizetype from, qsizetype n)
{
    static constexpr char kMarker[] = "#EXTINF";
    constexpr qsizetype kLength = sizeof kMarker - 1;
    qsizetype i = from;
    while (true) {
        while (i < n && s[i] != '\n' && s[i] != '\r')
            ++i;
        while (i < n && (s[i] == '\n' || s[i] == '\r'))
            ++i;
        if (i >= n)
            return n;
        if (n - i >= kLength && s[i] == '#') {
            qsizetype k = 1;
            for (; k < kLength; ++k) {
                char c = s[i + k];
                if (c >= 'a' && c <= 'z')
                    c = char(c - 32);
                if (c != kMarker[k])
                    break;
            }
            if (k == kLength)
                return i;
        }
    }
}

// Reads pieces [starts[k], starts[k + 1]) of a text of `size` units or bytes with `text(k)` giving
// the text of piece k: first how many entries each piece holds, which numbers the pieces after it,
// then the entries.
// `read(k)`, when given, is told that piece k has been taken for reading, once it is known that
// the text holds entries.
template <typename PieceText>
QList<MediaItem> readPieces(const std::vector<qsizetype> &starts, const PieceText &text,
                            const std::function<void(size_t)> &read = {})
{
    struct Piece
    {
        qint64 count = 0;
        qint64 before = 0;
        QList<MediaItem> items;
    };
    std::vector<Piece> work(starts.size());
    parallel::forEach(qsizetype(work.size()), [&](qsizetype k) { work[k].count = countEntries(text(k)); });
    qint64 total = 0;
    for (Piece &p : work) {
        p.before = total;
        total += p.count;
    }
    if (total > entry_limit::kMaxEntries)
        throw TooManyEntriesError();
    parallel::forEach(qsizetype(work.size()), [&](qsizetype k) {
        Piece &p = work[k];
        const auto piece = text(k);
        if (read && total > 0)
            read(size_t(k));
        p.items = readPiece(piece, p.before, p.count);
    });
    QList<MediaItem> items;
    items.reserve(total);
    for (Piece &p : work) {
        Q_ASSERT(p.items.size() == p.count);
        items.append(std::move(p.items));
    }
    return items;
}

int pieceCountFor(qsizetype size)
{
    // A few pieces per thread, so that a busy machine still shares the work out evenly.
    const qsizetype threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    return int(std::clamp<qsizetype>(size / kPieceSize, 1, 4 * threads));
}

// Bytes are decoded piece by piece where they are read: pieces of about this size keep the UTF-16
// copies in hand at any time small.
constexpr qsizetype kBytePieceSize = 512 * 1024;

int bytePieceCountFor(qsizetype size)
{
    return size < kPieceSize ? 1 : int(std::max<qsizetype>(pieceCountFor(size), size / kBytePieceSize));
}

} // namespace

PlaylistParseResult parse(QStringView text)
{
    return parse(text, pieceCountFor(text.size()));
}

std::vector<qsizetype> pieceStarts(QStringView text, int pieces)
{
    std::vector<qsizetype> starts{0};
    const qsizetype n = text.size();
    for (int k = 1; k < pieces; ++k) {
        const qsizetype target = std::max(starts.back(), qsizetype(double(n) * k / pieces));
        const qsizetype start = nextEntryStart(text.utf16(), target, n);
        if (start >= n)
            break;
        starts.push_back(start);
    }
    return starts;
}

PlaylistParseResult parse(QStringView text, int pieceCount)
{
    PlaylistParseResult result;
    const std::vector<qsizetype> starts = pieceStarts(text, pieceCount);
    if (starts.size() == 1) {
        result.items = readPiece(text, 0, 0);
        return result;
    }
    result.items = readPieces(starts, [&](size_t k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        return text.sliced(starts[k], end - starts[k]);
    });
    return result;
}

std::vector<qsizetype> pieceStarts(const PlaylistBytes &bytes, int pieces)
{
    std::vector<qsizetype> starts{0};
    const qsizetype n = bytes.size();
    for (int k = 1; k < pieces; ++k) {
        const qsizetype target = std::max(starts.back(), qsizetype(double(n) * k / pieces));
        const qsizetype start = nextEntryStartInBytes(bytes.bytes().constData(), target, n);
        if (start >= n)
            break;
        starts.push_back(start);
    }
    return starts;
}

PlaylistParseResult parse(const PlaylistBytes &bytes)
{
    return parse(bytes, bytePieceCountFor(bytes.size()));
}

namespace {

// With `consumer` (the bytes themselves), each piece's memory goes back once it is taken.
PlaylistParseResult readBytes(const PlaylistBytes &bytes, int pieceCount, PlaylistBytes *consumer)
{
    PlaylistParseResult result;
    const std::vector<qsizetype> starts = pieceStarts(bytes, pieceCount);
    if (starts.size() == 1) {
        const QString text = bytes.toString();
        result.items = readPiece(text, 0, 0);
        return result;
    }
    const auto end = [&](size_t k) { return k + 1 < starts.size() ? starts[k + 1] : bytes.size(); };
    // Each piece is decoded where it is read, twice (to count, then to read): decoding is far
    // cheaper than keeping a UTF-16 copy of the whole list, which would double what it takes.
    // The memory of the pieces taken goes back from the start of the text to the first piece not
    // taken yet, whenever that has moved on by a huge page: pieces are taken in order, one per
    // thread at a time, and the block gives back whole huge pages only.
    std::function<void(size_t)> read;
    std::mutex takenLock;
    std::vector<bool> taken(starts.size());
    size_t firstNotTaken = 0;
    qsizetype released = 0;
    if (consumer) {
        read = [&](size_t k) {
            const std::lock_guard lock(takenLock);
            taken[k] = true;
            while (firstNotTaken < taken.size() && taken[firstNotTaken])
                ++firstNotTaken;
            const qsizetype upTo = firstNotTaken < starts.size() ? starts[firstNotTaken] : bytes.size();
            if (upTo - released >= qsizetype(big_block::kHugePage) || upTo == bytes.size()) {
                consumer->release(0, upTo);
                released = upTo;
            }
        };
    }
    result.items = readPieces(
        starts, [&](size_t k) { return bytes.decode(starts[k], end(k)); }, read);
    return result;
}

} // namespace

PlaylistParseResult parse(const PlaylistBytes &bytes, int pieceCount)
{
    return readBytes(bytes, pieceCount, nullptr);
}

PlaylistParseResult consume(PlaylistBytes &bytes)
{
    return readBytes(bytes, bytePieceCountFor(bytes.size()), &bytes);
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

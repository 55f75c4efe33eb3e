#include "core/parsers/json_playlist_parser.h"

#include "core/parsers/playlist_bytes.h"
#include "core/parsers/playlist_utils.h"
#include "core/parsers/text_scan.h"
#include "core/util/big_block.h"
#include "core/util/entry_limit.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_stream.h"
#include "core/util/number_format.h"
#include "core/util/parallel.h"
#include "core/util/text.h"
#include "core/util/text_block.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace json_playlist_parser {

namespace {

using namespace std::string_view_literals;

// Every key any role looks at, lower-case. A role lists positions in this table in its own order.
constexpr std::array kKeys{
    "url"sv,          "stream_url"sv,   "streamurl"sv,      "link"sv,         "source"sv,
    "src"sv,          "file"sv,         "path"sv,           "address"sv,      "uri"sv,
    "stream"sv, // 0-10 address
    "name"sv,         "title"sv,        "channel"sv,        "channel_name"sv, "tvg-name"sv,
    "tvgname"sv,      "display_name"sv, "displayname"sv,    "label"sv, // 11-19 name
    "group"sv,        "group-title"sv,  "grouptitle"sv,     "category"sv,     "category_name"sv,
    "categoryname"sv, "genre"sv,        "section"sv,        "bouquet"sv, // 20-28 group
    "logo"sv,         "icon"sv,         "tvg-logo"sv,       "tvglogo"sv,      "stream_icon"sv,
    "image"sv,        "poster"sv,       "cover"sv,          "thumbnail"sv,    "thumb"sv,
    "img"sv,                                                                                // 29-39 logo
    "tvg-id"sv,       "tvgid"sv,        "epg_channel_id"sv, "epg_id"sv,                     // 40-43 guide id
    "num"sv,          "number"sv,       "chno"sv,           "tvg-chno"sv,     "position"sv, // 44-48 number
    "rating"sv,       "score"sv,                                                            // 49-50 rating
    "plot"sv,         "description"sv,  "desc"sv,           "overview"sv,     "synopsis"sv, // 51-55 plot
    "year"sv,         "releasedate"sv,  "release_date"sv,                                   // 56-58 year
    "genres"sv,                                                             // 59 (genre: 26, 59)
    "type"sv,         "kind"sv,         "stream_type"sv,    "media_type"sv, // 60-63 kind
};
constexpr size_t kKeyCount = kKeys.size();

struct Range
{
    int first;
    int count;
};
constexpr Range kAddressKeys{0, 11};
constexpr Range kNameKeys{11, 9};
constexpr Range kGroupKeys{20, 9};
constexpr Range kLogoKeys{29, 11};
constexpr Range kGuideKeys{40, 4};
constexpr Range kNumberKeys{44, 5};
constexpr Range kRatingKeys{49, 2};
constexpr Range kPlotKeys{51, 5};
constexpr Range kYearKeys{56, 3};
constexpr std::array kGenreKeys{26, 59};
constexpr Range kKindKeys{60, 4};

constexpr std::array kContainerKeys{"channels"sv, "items"sv,  "streams"sv, "playlist"sv,
                                    "data"sv,     "list"sv,   "entries"sv, "results"sv,
                                    "live"sv,     "movies"sv, "series"sv,  "radio"sv};

// The object's values under the known keys, found by lower-cased key; a later key wins.
using Slots = std::array<const json::Value *, kKeyCount>;

int keyIndex(std::string_view lower)
{
    const auto it = std::find(kKeys.begin(), kKeys.end(), lower);
    return it == kKeys.end() ? -1 : int(it - kKeys.begin());
}

// Keys lower-cased as the object's lookup does: ASCII at once, anything else through the full
// Unicode mapping (the Kelvin sign lower-cases to "k", so "LIN\u212A" is the key "link").
std::string_view lowerKey(std::string_view key, std::string &buffer)
{
    const bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii) {
        buffer.assign(key);
        for (char &c : buffer) {
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        }
    } else {
        const QByteArray lower = text::toLower(json::toQString(key)).toUtf8();
        buffer.assign(lower.constData(), size_t(lower.size()));
    }
    return buffer;
}

// The key and the value of an object's member, in either form an object is read in.
std::string_view keyOf(const boost::json::key_value_pair &member)
{
    return {member.key().data(), member.key().size()};
}
const json::Value &valueOf(const boost::json::key_value_pair &member)
{
    return member.value();
}

// A member of an object of a large text: its scalar value read, an array or object stood in for
// by an empty one of its kind and read only when the walk goes into it.
struct SpanMember
{
    std::string_view key;
    const json::Value *value;
    json_stream::WholeText::Span span;
};
std::string_view keyOf(const SpanMember &member)
{
    return member.key;
}
const json::Value &valueOf(const SpanMember &member)
{
    return *member.value;
}

template <typename Members>
void fillSlots(const Members &members, Slots &slots, std::string &buffer)
{
    slots.fill(nullptr);
    for (const auto &member : members) {
        const std::string_view key = keyOf(member);
        // No known key is longer than 14 bytes; lower-casing shortens a key at most threefold.
        if (key.size() > 48)
            continue;
        const int k = keyIndex(lowerKey(key, buffer));
        if (k >= 0)
            slots[size_t(k)] = &valueOf(member);
    }
}

QString toQString(const json::String &s)
{
    return json::toQString(std::string_view(s.data(), s.size()));
}

std::optional<QString> textOf(const json::Value &v)
{
    switch (v.kind()) {
    case boost::json::kind::string: {
        const QString s = toQString(v.get_string());
        const QStringView t = text::trimmedView(s);
        if (t.isEmpty())
            return std::nullopt;
        return t.size() == s.size() ? s : t.toString();
    }
    case boost::json::kind::bool_:
        return v.get_bool() ? QStringLiteral("1") : QStringLiteral("0");
    case boost::json::kind::int64:
        return QString::number(v.get_int64());
    case boost::json::kind::uint64:
        return QString::number(v.get_uint64());
    case boost::json::kind::double_:
        // Whole reals print as their integer ("7" for 7.0), others in their shortest form.
        return number_format::shortest(v.get_double());
    default:
        return std::nullopt;
    }
}

template <typename Keys>
std::optional<QString> firstTextOf(const Slots &slots, const Keys &keys)
{
    for (int k : keys) {
        if (const json::Value *v = slots[size_t(k)]) {
            if (auto t = textOf(*v))
                return t;
        }
    }
    return std::nullopt;
}

struct RangeKeys
{
    Range r;
    struct It
    {
        int k;
        int operator*() const { return k; }
        It &operator++()
        {
            ++k;
            return *this;
        }
        bool operator!=(const It &o) const { return k != o.k; }
    };
    It begin() const { return {r.first}; }
    It end() const { return {r.first + r.count}; }
};

std::optional<QString> firstText(const Slots &slots, Range r)
{
    return firstTextOf(slots, RangeKeys{r});
}

std::optional<qint64> firstInteger(const Slots &slots, Range r)
{
    for (int k : RangeKeys{r}) {
        const json::Value *v = slots[size_t(k)];
        if (!v)
            continue;
        switch (v->kind()) {
        case boost::json::kind::int64:
            return v->get_int64();
        case boost::json::kind::uint64:
            if (v->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
                return qint64(v->get_uint64());
            break;
        case boost::json::kind::double_: {
            const double t = std::trunc(v->get_double());
            if (std::isfinite(t) && t >= -9223372036854775808.0 && t < 9223372036854775808.0)
                return qint64(t);
            break;
        }
        case boost::json::kind::string:
            if (auto i = text_scan::readInteger(toQString(v->get_string())))
                return i;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

std::optional<double> firstReal(const Slots &slots, Range r)
{
    for (int k : RangeKeys{r}) {
        const json::Value *v = slots[size_t(k)];
        if (!v)
            continue;
        if (v->is_number())
            return v->to_number<double>();
        if (v->is_string()) {
            if (auto d = json_helpers::parseRealText(text::trimmedView(toQString(v->get_string()))))
                return d;
        }
    }
    return std::nullopt;
}

std::optional<MediaKind> kindFromText(const QString &t)
{
    for (QStringView w : {u"live", u"tv", u"channel", u"canal"}) {
        if (t == w)
            return MediaKind::live;
    }
    for (QStringView w : {u"radio", u"audio"}) {
        if (t == w)
            return MediaKind::radio;
    }
    for (QStringView w : {u"movie", u"vod", u"film", u"pelicula", u"pel\u00edcula"}) {
        if (t == w)
            return MediaKind::movie;
    }
    for (QStringView w : {u"series", u"serie", u"show", u"tvshow"}) {
        if (t == w)
            return MediaKind::series;
    }
    return std::nullopt;
}

bool startsWithHttp(std::string_view s)
{
    // "http" after lower-casing: only ASCII letters lower-case onto these.
    if (s.size() < 4)
        return false;
    for (size_t k = 0; k < 4; ++k) {
        char c = s[k];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != "http"[k])
            return false;
    }
    return true;
}

bool isContainerKey(std::string_view key, std::string &buffer)
{
    const std::string_view lower = lowerKey(key, buffer);
    return std::find(kContainerKeys.begin(), kContainerKeys.end(), lower) != kContainerKeys.end();
}

class Walker
{
public:
    // The entries are numbered on from `before`; with `countOnly` they are only counted.
    explicit Walker(PlaylistParseResult &result, qint64 maxEntries, qint64 before = 0, bool countOnly = false)
        : m_result(result)
        , m_count(before)
        , m_maxEntries(maxEntries)
        , m_countOnly(countOnly)
    {}

    // The number of the last entry.
    qint64 count() const { return m_count; }
    // Entries read apart (by other walkers, numbered on from this one's count) added after its own.
    void append(QList<MediaItem> &&items)
    {
        m_count += items.size();
        m_result.items.append(std::move(items));
    }

    void walk(const json::Value &v, const std::optional<QString> &group)
    {
        if (v.is_array()) {
            for (const auto &e : v.get_array())
                walk(e, group);
        } else if (v.is_object()) {
            walkMembers(v.get_object(), group,
                        [this](const boost::json::key_value_pair &member, const std::optional<QString> &g) {
                            walk(member.value(), g);
                        });
        }
    }

    // An object: one entry when it carries an address, else one per member holding an address,
    // else what its lists and objects hold (`descend`), named after their keys.
    template <typename Members, typename Descend>
    void walkMembers(const Members &members, const std::optional<QString> &inherited, const Descend &descend)
    {
        Slots slots;
        fillSlots(members, slots, m_buffer);

        if (const auto address = firstText(slots, kAddressKeys)) {
            if (auto uri = playlist_utils::makeUrl(*address)) {
                addEntry(slots, std::move(*uri), inherited);
                return;
            }
        }

        bool paired = false;
        for (const auto &member : members) {
            if (!valueOf(member).is_string())
                continue;
            const auto &value = valueOf(member).get_string();
            if (!startsWithHttp(std::string_view(value.data(), value.size())))
                continue;
            auto uri = playlist_utils::makeUrl(toQString(value));
            if (!uri)
                continue;
            addPair(json::toQString(keyOf(member)), std::move(*uri), inherited);
            paired = true;
        }
        if (paired)
            return;

        for (const auto &member : members) {
            const json::Value &value = valueOf(member);
            if (!value.is_array() && !value.is_object())
                continue;
            const std::string_view key = keyOf(member);
            if (isContainerKey(key, m_buffer))
                descend(member, inherited);
            else
                descend(member, json::toQString(key));
        }
    }

private:
    // Counts one more entry; a list beyond the entry limit is refused before more is made of it.
    void countEntry()
    {
        if (++m_count > m_maxEntries)
            throw TooManyEntriesError(m_maxEntries);
    }

    void addEntry(const Slots &slots, Uri uri, const std::optional<QString> &inherited)
    {
        countEntry();
        if (m_countOnly)
            return;
        const QString number = QString::number(m_count);
        const std::optional<QString> ownName = firstText(slots, kNameKeys);
        const QString name = ownName.value_or(QStringLiteral("Elemento ") + number);
        const QString group =
            firstText(slots, kGroupKeys).value_or(inherited.value_or(playlist_utils::kNoCategory.toString()));
        const playlist_utils::SharedTexts::Group &g = groupOf(group);

        MediaItemFields f;
        std::optional<MediaKind> kind;
        if (const auto t = firstText(slots, kKindKeys))
            kind = kindFromText(text::toLower(*t));
        f.kind = kind.value_or(playlist_utils::classify(g.words, name, uri));
        const std::optional<QString> guide = firstText(slots, kGuideKeys);
        // The entry's own short texts share one allocation.
        const QString wire = wireString(f.kind);
        TextBlock block(2 * number.size() + wire.size() + 1 + name.size() + (guide ? guide->size() : 0), 4);
        f.streamID = block.add(number);
        f.name = block.add(name);
        f.id = block.add({wire, u"-", number});
        if (guide)
            f.epgChannelID = block.add(*guide);
        if (const auto logo = firstText(slots, kLogoKeys))
            f.logo = playlist_utils::makeUrl(*logo);
        f.categoryID = g.categoryId;
        f.groupTitle = g.title;
        const QStringView ext = playlist_utils::pathExtensionView(uri);
        if (!ext.isEmpty())
            f.containerExtension = m_shared.extension(ext);
        f.directURL = std::move(uri);
        f.number = firstInteger(slots, kNumberKeys);
        f.rating = firstReal(slots, kRatingKeys);
        f.plot = firstText(slots, kPlotKeys);
        f.year = firstText(slots, kYearKeys);
        f.genre = firstTextOf(slots, kGenreKeys);
        m_result.items.append(MediaItem(std::move(f)));
    }

    void addPair(QString name, Uri uri, const std::optional<QString> &inherited)
    {
        countEntry();
        if (m_countOnly)
            return;
        // An absent group is classified as the empty one and named kNoCategory, as the shared
        // texts read the empty text.
        const playlist_utils::SharedTexts::Group &g = inherited ? groupOf(*inherited) : m_shared.group({});
        MediaItemFields f;
        f.kind = playlist_utils::classify(g.words, name, uri);
        f.streamID = QString::number(m_count);
        f.id = wireString(f.kind) + u'-' + f.streamID;
        f.categoryID = g.categoryId;
        f.groupTitle = g.title;
        const QStringView ext = playlist_utils::pathExtensionView(uri);
        if (!ext.isEmpty())
            f.containerExtension = m_shared.extension(ext);
        f.directURL = std::move(uri);
        f.name = std::move(name);
        m_result.items.append(MediaItem(std::move(f)));
    }

    // The group named `title` as it stands; a list under the empty key keeps its empty title.
    const playlist_utils::SharedTexts::Group &groupOf(const QString &title)
    {
        if (!title.isEmpty())
            return m_shared.group(title);
        m_emptyGroup = {title, playlist_utils::categoryIdFor(title), playlist_utils::wordsOf(title)};
        return m_emptyGroup;
    }

    PlaylistParseResult &m_result;
    qint64 m_count = 0;
    qint64 m_maxEntries = 0;
    bool m_countOnly = false;
    std::string m_buffer;
    playlist_utils::SharedTexts m_shared;
    playlist_utils::SharedTexts::Group m_emptyGroup;
};

// The walk over a text held whole, its document never built. The small values it comes to are
// gathered in the order of the text and read together, on several threads when they are many:
// first how many entries each piece of them holds, which numbers the pieces after it, then its
// entries.
class TextWalker
{
public:
    using Span = json_stream::WholeText::Span;

    TextWalker(json_stream::WholeText &text, Walker &walker, const Reading &reading)
        : m_text(text)
        , m_walker(walker)
        , m_reading(reading)
    {}

    void walk(Span value)
    {
        m_groups.push_back(std::nullopt);
        gather(value, 0);
        readGathered();
    }

private:
    // A small value to read, with the group its entries fall in (an index into m_groups).
    struct Small
    {
        Span span;
        size_t group;
    };

    void gather(Span value, size_t group)
    {
        const char lead = m_text.leadOf(value);
        if (lead != '{' && lead != '[')
            return;
        if (value.size() < m_reading.wholeBelow)
            m_gathered.push_back(Small{value, group});
        else if (lead == '[')
            m_text.forEachElement(value, [&](Span element) { gather(element, group); });
        else
            walkObject(value, group);
    }

    void walkObject(Span object, size_t inherited)
    {
        // Its own entries, if it has any, come after those of what was gathered before it.
        readGathered();
        static const json::Value kArrayStandIn(boost::json::array_kind);
        static const json::Value kObjectStandIn(boost::json::object_kind);
        const std::vector<json_stream::WholeText::Member> members = m_text.members(object);
        std::vector<json::Value> scalars;
        scalars.reserve(members.size()); // never moves: the members point into it
        std::vector<SpanMember> views;
        views.reserve(members.size());
        for (const auto &member : members) {
            const char lead = m_text.leadOf(member.value);
            const json::Value *value = nullptr;
            if (lead == '[') {
                value = &kArrayStandIn;
            } else if (lead == '{') {
                value = &kObjectStandIn;
            } else {
                m_text.read(member.value, [&scalars](const json::Value &v) {
                    scalars.emplace_back(v, boost::json::storage_ptr());
                });
                value = &scalars.back();
            }
            views.push_back(SpanMember{member.key, value, member.value});
        }
        m_walker.walkMembers(views, m_groups[inherited],
                             [&](const SpanMember &member, const std::optional<QString> &group) {
                                 size_t index = inherited;
                                 if (group != m_groups[inherited]) {
                                     m_groups.push_back(group);
                                     index = m_groups.size() - 1;
                                 }
                                 gather(member.span, index);
                             });
    }

    void readGathered()
    {
        if (m_gathered.empty())
            return;
        std::vector<size_t> starts;
        size_t bytes = m_reading.pieceBytes;
        for (size_t k = 0; k < m_gathered.size(); ++k) {
            if (bytes >= m_reading.pieceBytes) {
                starts.push_back(k);
                bytes = 0;
            }
            bytes += m_gathered[k].span.size();
        }
        const auto readPiece = [&](size_t k, Walker &walker) {
            json_stream::WholeText::Reader reader(m_text);
            const size_t end = k + 1 < starts.size() ? starts[k + 1] : m_gathered.size();
            for (size_t e = starts[k]; e < end; ++e) {
                const std::optional<QString> &group = m_groups[m_gathered[e].group];
                reader.read(m_gathered[e].span, [&](const json::Value &v) { walker.walk(v, group); });
            }
        };
        if (starts.size() == 1) {
            readPiece(0, m_walker);
        } else {
            struct Piece
            {
                qint64 count = 0;
                PlaylistParseResult result;
            };
            std::vector<Piece> pieces(starts.size());
            parallel::forEach(qsizetype(pieces.size()), [&](qsizetype k) {
                PlaylistParseResult none;
                Walker counter(none, m_reading.maxEntries, 0, true);
                readPiece(size_t(k), counter);
                pieces[size_t(k)].count = counter.count();
            });
            qint64 before = m_walker.count();
            std::vector<qint64> firsts(pieces.size());
            for (size_t k = 0; k < pieces.size(); ++k) {
                firsts[k] = before;
                before += pieces[k].count;
            }
            if (before > m_reading.maxEntries)
                throw TooManyEntriesError(m_reading.maxEntries);
            parallel::forEach(qsizetype(pieces.size()), [&](qsizetype k) {
                Piece &piece = pieces[size_t(k)];
                piece.result.items.reserve(piece.count);
                Walker walker(piece.result, m_reading.maxEntries, firsts[size_t(k)]);
                readPiece(size_t(k), walker);
            });
            for (Piece &piece : pieces)
                m_walker.append(std::move(piece.result.items));
        }
        m_gathered.clear();
    }

    json_stream::WholeText &m_text;
    Walker &m_walker;
    const Reading m_reading;
    std::deque<std::optional<QString>> m_groups; // references stay valid as it grows
    std::vector<Small> m_gathered;
};

// Reads the document of well-formed UTF-8 bytes. A list is read one element at a time (each in
// a small arena of its own), any other valid text a member or an element at a time; only a text
// that is valid once a lone surrogate escape is mended is read as one document.
PlaylistParseResult readUtf8(const QByteArray &utf8, const Reading &reading = {})
{
    PlaylistParseResult result;
    const auto invalid = [&result] {
        result.items.clear();
        result.warnings.append(ParseWarning(ParseWarningCode::invalidJson));
        return result;
    };
    {
        Walker walker(result, reading.maxEntries);
        const json_stream::ArrayScan scan =
            json_stream::forEachElement(QList<QByteArray>{utf8}, [&walker](const json::Value &element) {
                walker.walk(element, std::nullopt);
            });
        if (scan == json_stream::ArrayScan::invalid)
            return invalid();
        if (scan == json_stream::ArrayScan::notArray) {
            if (auto text =
                    json_stream::WholeText::open(std::string_view(utf8.constData(), size_t(utf8.size())))) {
                if (text->leadOf(text->root()) != '{')
                    return invalid();
                TextWalker(*text, walker, reading).walk(text->root());
            } else {
                // A document takes a few times its text; the first block holds most of it.
                boost::json::monotonic_resource arena(size_t(utf8.size()) * 2 + 4096,
                                                      big_block::hugePageResource());
                const auto value = json::parse(utf8, boost::json::storage_ptr(&arena));
                if (!value || !value->is_object())
                    return invalid();
                walker.walk(*value, std::nullopt);
            }
        }
    }
    if (result.items.isEmpty())
        result.warnings.append(ParseWarning(ParseWarningCode::jsonWithoutStreams));
    return result;
}

} // namespace

PlaylistParseResult parse(QStringView text)
{
    return readUtf8(text::trimmedView(text).toUtf8());
}

PlaylistParseResult parse(const PlaylistBytes &bytes)
{
    return readUtf8(bytes.utf8());
}

PlaylistParseResult parse(QStringView text, const Reading &reading)
{
    return readUtf8(text::trimmedView(text).toUtf8(), reading);
}

} // namespace json_playlist_parser

#include "core/parsers/json_playlist_parser.h"

#include "core/parsers/playlist_bytes.h"
#include "core/parsers/playlist_utils.h"
#include "core/parsers/text_scan.h"
#include "core/util/big_block.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_stream.h"
#include "core/util/number_format.h"
#include "core/util/text.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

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

void fillSlots(const json::Object &object, Slots &slots, std::string &buffer)
{
    slots.fill(nullptr);
    for (const auto &member : object) {
        const std::string_view key(member.key().data(), member.key().size());
        // No known key is longer than 14 bytes; lower-casing shortens a key at most threefold.
        if (key.size() > 48)
            continue;
        const int k = keyIndex(lowerKey(key, buffer));
        if (k >= 0)
            slots[size_t(k)] = &member.value();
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
    explicit Walker(PlaylistParseResult &result)
        : m_result(result)
    {}

    void walk(const json::Value &v, const std::optional<QString> &group)
    {
        if (v.is_array()) {
            for (const auto &e : v.get_array())
                walk(e, group);
        } else if (v.is_object()) {
            walkObject(v.get_object(), group);
        }
    }

private:
    void walkObject(const json::Object &object, const std::optional<QString> &inherited)
    {
        Slots slots;
        fillSlots(object, slots, m_buffer);

        if (const auto address = firstText(slots, kAddressKeys)) {
            if (auto uri = playlist_utils::makeUrl(*address)) {
                addEntry(slots, std::move(*uri), inherited);
                return;
            }
        }

        bool paired = false;
        for (const auto &member : object) {
            if (!member.value().is_string())
                continue;
            const auto &value = member.value().get_string();
            if (!startsWithHttp(std::string_view(value.data(), value.size())))
                continue;
            auto uri = playlist_utils::makeUrl(toQString(value));
            if (!uri)
                continue;
            addPair(toQString(member.key()), std::move(*uri), inherited);
            paired = true;
        }
        if (paired)
            return;

        for (const auto &member : object) {
            const json::Value &value = member.value();
            if (!value.is_array() && !value.is_object())
                continue;
            const std::string_view key(member.key().data(), member.key().size());
            if (isContainerKey(key, m_buffer))
                walk(value, inherited);
            else
                walk(value, json::toQString(key));
        }
    }

    void addEntry(const Slots &slots, Uri uri, const std::optional<QString> &inherited)
    {
        ++m_count;
        MediaItemFields f;
        f.streamID = QString::number(m_count);
        f.name = firstText(slots, kNameKeys).value_or(QStringLiteral("Elemento ") + f.streamID);
        const QString group =
            firstText(slots, kGroupKeys).value_or(inherited.value_or(playlist_utils::kNoCategory.toString()));

        std::optional<MediaKind> kind;
        if (const auto t = firstText(slots, kKindKeys))
            kind = kindFromText(text::toLower(*t));
        f.kind = kind.value_or(playlist_utils::classify(group, f.name, uri));
        f.id = wireString(f.kind) + u'-' + f.streamID;
        if (const auto logo = firstText(slots, kLogoKeys))
            f.logo = playlist_utils::makeUrl(*logo);
        f.categoryID = playlist_utils::categoryIdFor(group);
        f.groupTitle = group;
        const QString ext = playlist_utils::pathExtensionOf(uri);
        if (!ext.isEmpty())
            f.containerExtension = ext;
        f.directURL = std::move(uri);
        f.epgChannelID = firstText(slots, kGuideKeys);
        f.number = firstInteger(slots, kNumberKeys);
        f.rating = firstReal(slots, kRatingKeys);
        f.plot = firstText(slots, kPlotKeys);
        f.year = firstText(slots, kYearKeys);
        f.genre = firstTextOf(slots, kGenreKeys);
        m_result.items.append(MediaItem(std::move(f)));
    }

    void addPair(QString name, Uri uri, const std::optional<QString> &inherited)
    {
        ++m_count;
        MediaItemFields f;
        f.kind = playlist_utils::classify(inherited.value_or(QString()), name, uri);
        f.streamID = QString::number(m_count);
        f.id = wireString(f.kind) + u'-' + f.streamID;
        const QString group = inherited.value_or(playlist_utils::kNoCategory.toString());
        f.categoryID = playlist_utils::categoryIdFor(group);
        f.groupTitle = group;
        const QString ext = playlist_utils::pathExtensionOf(uri);
        if (!ext.isEmpty())
            f.containerExtension = ext;
        f.directURL = std::move(uri);
        f.name = std::move(name);
        m_result.items.append(MediaItem(std::move(f)));
    }

    PlaylistParseResult &m_result;
    qint64 m_count = 0;
    std::string m_buffer;
};

// Reads the document of well-formed UTF-8 bytes. A list is read one element at a time (each in
// a small arena of its own); anything else as one document, in an arena of large blocks that
// goes as a whole once the walk is done.
PlaylistParseResult readUtf8(const QByteArray &utf8)
{
    PlaylistParseResult result;
    const auto invalid = [&result] {
        result.items.clear();
        result.warnings.append(ParseWarning(ParseWarningCode::invalidJson));
        return result;
    };
    {
        Walker walker(result);
        const json_stream::ArrayScan scan = json_stream::forEachElement(
            QList<QByteArray>{utf8}, [&walker](const json::Value &element) { walker.walk(element, std::nullopt); });
        if (scan == json_stream::ArrayScan::invalid)
            return invalid();
        if (scan == json_stream::ArrayScan::notArray) {
            // A document takes a few times its text; the first block holds most of it.
            boost::json::monotonic_resource arena(size_t(utf8.size()) * 2 + 4096, big_block::hugePageResource());
            const auto value = json::parse(utf8, boost::json::storage_ptr(&arena));
            if (!value || !value->is_object())
                return invalid();
            walker.walk(*value, std::nullopt);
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

} // namespace json_playlist_parser

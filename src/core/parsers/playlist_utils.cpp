/*
 * Classifies playlist entries as live, radio, movie or series, turns outside text into URIs with a
 * scheme, and builds the shared texts, category lists and Xtream account details that readers make
 * items from. Classification scans group and title into a bit set of rule words (wordsOf) and the
 * address path into a bit set of directory names (pathWords). classify then weighs extension, path
 * and words in a fixed order. makeUrl parses the text as it is, and only when that fails does it
 * percent-encode the text like encodeURI and parse again. SharedTexts keeps one entry per distinct
 * group and remembers the last one, so a run of entries in one group skips the hash.
 */
#include "core/parsers/playlist_utils.h"

#include "core/parsers/text_scan.h"
#include "core/util/json.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <array>
#include <string_view>

namespace playlist_utils {

namespace {

using text_scan::containsFolded;
using text_scan::equalsFolded;

// Compared case-folded through isOneOf, so "MP3" matches as well as "mp3". Any of these makes the
// entry radio before every other rule is looked at.
constexpr std::array<QStringView, 7> kAudioExtensions{u"mp3",  u"aac",  u"aacp", u"ogg",
                                                      u"opus", u"flac", u"wma"};
// An entry with one of these extensions becomes series or movie by looksLikeEpisode, but only
// after the path and the radio words have been checked.
constexpr std::array<QStringView, 7> kVideoExtensions{u"mp4", u"mkv", u"avi", u"mov", u"m4v", u"flv", u"wmv"};

// True when ext equals a member once folded by foldForMatch. An empty ext matches none, as no
// member is empty.
template <size_t N>
bool isOneOf(QStringView ext, const std::array<QStringView, N> &set)
{
    return std::any_of(set.begin(), set.end(), [&](QStringView e) { return equalsFolded(ext, e); });
}

// The words the rules look for. No needle holds a blank, so a match never spans the group and the
// title of an entry's words (joined by a blank) and each part can be looked at on its own, its
// ends counting as word boundaries.
constexpr WordSet wRadio = 1u << 0;
constexpr WordSet wFmBars = 1u << 1; // "|fm|"
constexpr WordSet wFm = 1u << 2;     // \bfm\b
constexpr WordSet wAm = 1u << 3;     // \bam\b
constexpr WordSet wSerie = 1u << 4;
constexpr WordSet wNovela = 1u << 5;
constexpr WordSet wAnime = 1u << 6;
constexpr WordSet wVod = 1u << 7;
constexpr WordSet wMovie = 1u << 8;
constexpr WordSet wPelicula = 1u << 9; // with or without the accent
constexpr WordSet wCine = 1u << 10;
constexpr WordSet wEstreno = 1u << 11;

// Any one of these bits, from the group or the title, makes the entry radio in classify.
constexpr WordSet kRadioWords = wRadio | wFmBars | wFm | wAm;
// Looked at only after both path rules and the video extension rule, so these words never override
// them.
constexpr WordSet kSeriesWords = wSerie | wNovela | wAnime;
constexpr WordSet kMovieWords = wVod | wMovie | wPelicula | wCine | wEstreno;

// Whether the lower-case needle stands at s[i] once s is folded. It is false when the needle would
// run past n, so callers may probe near the end without their own bounds check: "Radio" matches
// "radio" at 0 but fails at 1 in a 5-unit text.
bool folds(const char16_t *s, qsizetype i, qsizetype n, QStringView needle)
{
    if (i + needle.size() > n)
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k) {
        if (text_scan::foldForMatch(s[i + k]) != needle[k].unicode())
            return false;
    }
    return true;
}

// Like folds, and it also needs ASCII word boundaries on both sides: "fm" matches in "Rock FM" but
// not in "fmradio" or "Kfm".
bool wholeWord(const char16_t *s, qsizetype i, qsizetype n, QStringView word)
{
    return folds(s, i, n, word) && text_scan::isWordBoundaryBefore(s, i) &&
           text_scan::isWordBoundaryAfter(s, i + word.size(), n);
}

// Which directory names of the rules the lower-cased path holds ("/radio/" ...).
enum PathWord { pRadio = 1, pSeries = 2, pMovie = 4, pVod = 8 };

// Tries each slash of the path as the start of a directory name. Because each name includes both
// slashes, "/live/radio/x.ts" is found at its second slash, while a final segment "radio" with no
// trailing slash does not count. The four names differ in their second letter, so at most one can
// match at a slash.
int pathWords(QStringView path)
{
    const char16_t *s = path.utf16();
    const qsizetype n = path.size();
    int found = 0;
    for (qsizetype i = path.indexOf(u'/'); i >= 0 && i < n; i = path.indexOf(u'/', i + 1)) {
        if (folds(s, i, n, u"/radio/"))
            found |= pRadio;
        else if (folds(s, i, n, u"/series/"))
            found |= pSeries;
        else if (folds(s, i, n, u"/movie/"))
            found |= pMovie;
        else if (folds(s, i, n, u"/vod/"))
            found |= pVod;
    }
    return found;
}

constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// ECMAScript's encodeURI: everything but ASCII letters, digits and !#$&'()*+,-./:;=?@_~ escaped
// as UTF-8. None for a lone surrogate, which has no UTF-8 form.
std::optional<QString> encodeFullUri(QStringView s)
{
    // Upper-case hex digits: a blank becomes "%20". "%" is not in the kept set, so an existing
    // "%20" becomes "%2520".
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::u16string_view kKept = u"!#$&'()*+,-./:;=?@_~";
    QString out;
    out.reserve(s.size() * 3);
    const auto put = [&out](unsigned byte) {
        out += u'%';
        out += QLatin1Char(kHex[byte >> 4]);
        out += QLatin1Char(kHex[byte & 0xf]);
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (alnum || kKept.find(char16_t(c)) != std::u16string_view::npos)
                out += QChar(char16_t(c));
            else
                put(unsigned(c));
            continue;
        }
        // A high surrogate must be followed by a low one. The pair is combined into one code point
        // and the index moves past both units.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode()))
                return std::nullopt;
            c = QChar::surrogateToUcs4(char16_t(c), s[++i].unicode());
        } else if (QChar::isLowSurrogate(c)) {
            return std::nullopt;
        }
        // Writes the UTF-8 lead byte, then the continuation bytes. "é" (U+00E9) gives 0xC3 here
        // and 0xA9 at the shared last put, so "%C3%A9".
        if (c < 0x800) {
            put(0xc0 | (c >> 6));
        } else if (c < 0x10000) {
            put(0xe0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3f));
        } else {
            put(0xf0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3f));
            put(0x80 | ((c >> 6) & 0x3f));
        }
        // The last continuation byte, shared by the two-, three- and four-byte forms.
        put(0x80 | (c & 0x3f));
    }
    return out;
}

// Keeps a parsed URI only when it has a scheme, so text that parses as a relative reference gives
// none.
std::optional<Uri> withScheme(std::optional<Uri> uri)
{
    if (uri && uri->hasScheme())
        return uri;
    return std::nullopt;
}

// Second try for text that Uri::parse rejects as written: encode everything encodeURI would
// escape, then parse that. A lone surrogate gives none.
std::optional<Uri> makeUrlFallback(QStringView trimmed)
{
    const auto encoded = encodeFullUri(trimmed);
    if (!encoded)
        return std::nullopt;
    return withScheme(Uri::parse(*encoded));
}

} // namespace

// Switches on the folded unit at each index, so a needle is tried only where its first letter
// stands. All matches are ORed into the set. Only fm and am need whole words; the others also
// match inside words, so "Series" sets wSerie and "Radiofónica" sets wRadio.
WordSet wordsOf(QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    WordSet found = 0;
    for (qsizetype i = 0; i < n; ++i) {
        switch (text_scan::foldForMatch(s[i])) {
        case u'r':
            found |= folds(s, i, n, u"radio") ? wRadio : 0;
            break;
        case u'|':
            found |= folds(s, i, n, u"|fm|") ? wFmBars : 0;
            break;
        case u'f':
            found |= wholeWord(s, i, n, u"fm") ? wFm : 0;
            break;
        case u'a':
            // One start letter can begin either needle, so both are tried at the same index.
            found |= wholeWord(s, i, n, u"am") ? wAm : 0;
            found |= folds(s, i, n, u"anime") ? wAnime : 0;
            break;
        case u's':
            found |= folds(s, i, n, u"serie") ? wSerie : 0;
            break;
        case u'n':
            found |= folds(s, i, n, u"novela") ? wNovela : 0;
            break;
        case u'v':
            found |= folds(s, i, n, u"vod") ? wVod : 0;
            break;
        case u'm':
            found |= folds(s, i, n, u"movie") ? wMovie : 0;
            break;
        case u'p':
            // Both spellings begin with "pel". The accented one matches "í" and, through
            // foldForMatch, "Í".
            found |= folds(s, i, n, u"pelicula") || folds(s, i, n, u"pel\u00edcula") ? wPelicula : 0;
            break;
        case u'c':
            found |= folds(s, i, n, u"cine") ? wCine : 0;
            break;
        case u'e':
            found |= folds(s, i, n, u"estreno") ? wEstreno : 0;
            break;
        default:
            break;
        }
    }
    return found;
}

// Order: audio extension, a /radio/ path, radio words, a /series/ path, a /movie/ or /vod/ path, a
// video extension (episode or film by the title), series words, movie words, else live. For
// example "/series/x.mp3" is radio because the extension wins, and "Cine FM" with no telling path
// is radio because fm is checked before the movie word cine.
MediaKind classify(WordSet groupWords, QStringView title, const Uri &uri)
{
    const QStringView ext = pathExtensionView(uri);
    if (isOneOf(ext, kAudioExtensions))
        return MediaKind::radio;
    const int path = pathWords(uri.path());
    if (path & pRadio)
        return MediaKind::radio;
    // The group's words arrive already computed (SharedTexts::Group::words), so only the title is
    // scanned for each entry. A path or extension that decides earlier returns before this scan.
    const WordSet words = groupWords | wordsOf(title);
    // Rules 3 to 6 all give radio, so their order among themselves does not matter.
    if (words & kRadioWords)
        return MediaKind::radio;
    if (path & pSeries)
        return MediaKind::series;
    if (path & (pMovie | pVod))
        return MediaKind::movie;
    // A video extension overrides series or movie words: "Serie X.mp4" with no episode tag in its
    // title is a movie.
    if (isOneOf(ext, kVideoExtensions))
        return looksLikeEpisode(title) ? MediaKind::series : MediaKind::movie;
    if (words & kSeriesWords)
        return MediaKind::series;
    if (words & kMovieWords)
        return MediaKind::movie;
    return MediaKind::live;
}

// Scans the group on every call. Readers with many entries per group pass the stored WordSet
// instead.
MediaKind classify(QStringView group, QStringView title, const Uri &uri)
{
    return classify(wordsOf(group), title, uri);
}

bool looksLikeEpisode(QStringView title)
{
    const qsizetype n = title.size();
    const char16_t *t = title.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text_scan::foldForMatch(t[i]);
        if (c == u's') {
            // s[0-9]{1,2} ?e[0-9]{1,3}: a longer digit run cannot be followed by " " or "e".
            qsizetype j = i + 1;
            // Counts at most three digits after the "s", which is enough to tell a run of one or
            // two digits from a longer one.
            while (j < n && j - i <= 3 && isDigit(t[j]))
                ++j;
            const qsizetype digits = j - i - 1;
            if (digits < 1 || digits > 2)
                continue;
            if (j < n && t[j] == u' ')
                ++j;
            // "S01E02": two digits leave j at the "E", and t[j + 1] is "0", so the title is an
            // episode.
            if (j + 1 < n && text_scan::foldForMatch(t[j]) == u'e' && isDigit(t[j + 1]))
                return true;
        } else if (c == u'x') {
            // [0-9]{1,2}x[0-9]{1,3} holds wherever a digit stands on both sides of the "x".
            if (i > 0 && i + 1 < n && isDigit(t[i - 1]) && isDigit(t[i + 1]))
                return true;
        }
    }
    // Tried only when no tag was found. Both words may stand anywhere, folded, so "Temporada 1 cap
    // 3" counts as well.
    return containsFolded(title, u"temporada") && containsFolded(title, u"cap");
}

// Encoding is tried only when parsing fails. Text that parses but has no scheme gives none without
// a second try.
std::optional<Uri> makeUrl(QStringView text)
{
    const QStringView trimmed = text::trimmedView(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto uri = Uri::parse(trimmed))
        return withScheme(std::move(uri));
    return makeUrlFallback(trimmed);
}

std::optional<Uri> makeUrl(const QString &text)
{
    const QStringView trimmed = text::trimmedView(text);
    // When trimming changed nothing, the QString itself is parsed so the Uri can share its data.
    // Otherwise the view overload parses the trimmed view.
    if (trimmed.size() != text.size())
        return makeUrl(trimmed);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto uri = Uri::parse(text))
        return withScheme(std::move(uri));
    return makeUrlFallback(trimmed);
}

bool makesUrl(QStringView text)
{
    // A URI over the text itself: it is dropped before the text could go away.
    return makeUrl(QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size()))
        .has_value();
}

// Takes the segment after the last slash (the whole path when there is none) and the text after
// its last dot. A leading dot (".hidden") or a trailing dot gives none. "/a.b/file.tar.gz" gives
// "gz", and "/movie/123" gives none.
QStringView pathExtensionView(const Uri &uri)
{
    const QStringView path = uri.path();
    if (path.isEmpty())
        return {};
    const QStringView segment = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    if (dot <= 0 || dot == segment.size() - 1)
        return {};
    return segment.sliced(dot + 1);
}

QString pathExtensionOf(const Uri &uri)
{
    return pathExtensionView(uri).toString();
}

QString safePercentDecode(QStringView text)
{
    return text::percentDecoded(text);
}

QString safePercentDecode(const QString &text)
{
    // Returns the argument itself when it holds no "%", sharing its data. Only text with an escape
    // goes through the decoder.
    if (!text.contains(u'%'))
        return text;
    return safePercentDecode(QStringView(text));
}

const SharedTexts::Group &SharedTexts::group(QStringView text)
{
    // A repeat of the previous group only compares the text with the last key, with no hashing.
    if (m_last && m_lastKey == text)
        return *m_last;
    auto it = m_groups.find(text);
    if (it == m_groups.end()) {
        // The empty text is stored under an empty key, so every blank group shares one kNoCategory
        // entry. Its words come from the empty text and are 0.
        const QString title = text.isEmpty() ? kNoCategory.toString() : text.toString();
        // The key is a view of the kept title (its characters never move), or the empty text.
        const QStringView key = text.isEmpty() ? QStringView() : QStringView(title);
        // The id and the words are computed once per distinct group.
        it = m_groups.insert(key, Group{title, categoryIdFor(title), wordsOf(text)});
    }
    // A value may move when the table grows, never before the next call.
    m_lastKey = it.key();
    m_last = &it.value();
    return *m_last;
}

// Linear search over at most 16 kept texts. Further distinct extensions are still returned, just
// not kept, so the search stays short on lists with many odd extensions.
QString SharedTexts::extension(QStringView ext)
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

// Replaces each "/", "|" and blank with its own "-", so "Cine / Acción" gives "grp-cine---acción".
QString categoryIdFor(QStringView groupName)
{
    QString slug = text::toLower(groupName);
    for (QChar &c : slug) {
        if (c == u'/' || c == u'|' || text::isWhiteSpace(c.unicode()))
            c = u'-';
    }
    // An empty name gives a fixed id.
    if (slug.isEmpty())
        return QStringLiteral("grp-sin-categoria");
    return QStringLiteral("grp-") + slug;
}

// One category per distinct id among items of the kind, named after the group title of the first
// such item. Items without an id use the id made from kNoCategory.
QList<MediaCategory> categoriesFrom(const QList<MediaItem> &items, MediaKind kind)
{
    const QString noCategoryId = categoryIdFor(kNoCategory);
    QHash<QString, qsizetype> index;
    QList<MediaCategory> out;
    // Readers share one id text among the items of a group, and items of a group mostly come
    // together: the same text as the item before needs no look-up.
    const QChar *lastData = nullptr;
    for (const MediaItem &item : items) {
        if (item.kind() != kind)
            continue;
        const QString &key = item.categoryID() ? *item.categoryID() : noCategoryId;
        // An id with the same data pointer as the previous item's was already indexed by that
        // item. Empty ids are never skipped this way and always go through the look-up.
        if (key.constData() == lastData && !key.isEmpty())
            continue;
        lastData = key.constData();
        const auto found = index.constFind(key);
        if (found != index.cend())
            continue;
        index.insert(key, out.size());
        MediaCategory c;
        c.id = key;
        c.name = item.groupTitle() ? *item.groupTitle() : kNoCategory.toString();
        c.kind = kind;
        out.append(std::move(c));
    }
    // Natural order of names, so "Canal 2" comes before "Canal 10". Equal names are ordered by
    // their distinct ids, so the result does not depend on the order of the items.
    std::sort(out.begin(), out.end(), [](const MediaCategory &a, const MediaCategory &b) {
        const int byName = natural_sort::naturalCompare(a.name, b.name);
        if (byName != 0)
            return byName < 0;
        return QStringView(a.id).compare(QStringView(b.id), Qt::CaseSensitive) < 0;
    });
    return out;
}

std::optional<XtreamLogin> xtreamCredentialsIn(QStringView text)
{
    const auto uri = Uri::parse(text::trimmedView(text));
    if (!uri)
        return std::nullopt;
    const QStringView path = uri->path();
    // The Xtream script name may appear anywhere in the path, case-folded. Text that does not
    // parse, or a path without one of these names, gives none.
    if (!containsFolded(path, u"get.php") && !containsFolded(path, u"playlist.php") &&
        !containsFolded(path, u"player_api.php"))
        return std::nullopt;

    std::optional<QString> userName;
    std::optional<QString> password;
    if (uri->hasQuery()) {
        for (QStringView pair : uri->query().tokenize(u'&')) {
            const qsizetype eq = pair.indexOf(u'=');
            // Names and values are form-decoded before they are compared or kept. For each name
            // only the first matching pair is kept.
            const QString name = text::formDecoded(eq < 0 ? pair : pair.first(eq));
            // Decoded only for a pair that is kept.
            const auto value = [&] {
                return text::formDecoded(eq < 0 ? QStringView() : pair.sliced(eq + 1));
            };
            if (!userName && name.compare(u"username", Qt::CaseInsensitive) == 0)
                userName = value();
            else if (!password && name.compare(u"password", Qt::CaseInsensitive) == 0)
                password = value();
        }
    }
    // Both values must be present and non-empty.
    if (!userName || userName->isEmpty() || !password || password->isEmpty())
        return std::nullopt;

    QString server = uri->scheme().toString() + u':';
    if (uri->hasAuthority()) {
        server += u"//";
        if (!uri->userInfo().isEmpty()) {
            server += uri->userInfo();
            server += u'@';
        }
        const QStringView host = uri->host();
        // A host holding a colon is an IPv6 literal, so it goes back into brackets.
        if (host.contains(u':')) {
            server += u'[';
            server += host;
            server += u']';
        } else {
            server += host;
        }
        const auto port = uri->port();
        // Port 80 is dropped only for http and port 443 only for https. Any other port is kept.
        const bool defaultPort = port && ((*port == 80 && uri->scheme() == u"http") ||
                                          (*port == 443 && uri->scheme() == u"https"));
        if (port && !defaultPort)
            server += u':' + QString::number(*port);
    }
    auto serverUri = Uri::parse(server);
    if (!serverUri)
        return std::nullopt;
    return XtreamLogin{std::move(*password), std::move(*serverUri), std::move(*userName)};
}

} // namespace playlist_utils

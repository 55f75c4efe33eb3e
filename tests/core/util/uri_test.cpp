#include "core/util/uri.h"

#include "support/temp_dir.h"

#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

// Readable failure messages; found by argument-dependent lookup, so outside the namespace.
static void PrintTo(QStringView s, std::ostream *os)
{
    *os << '"' << s.toUtf8().toStdString() << '"';
}

static void PrintTo(const QString &s, std::ostream *os)
{
    PrintTo(QStringView(s), os);
}

namespace {

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string utf8(QStringView s)
{
    return s.toUtf8().toStdString();
}

// Every address line of the playlist fixture.
std::vector<QString> fixtureAddresses()
{
    std::vector<QString> out;
    const QString all = QString::fromUtf8(test_support::fixture(QStringLiteral("addresses.txt")));
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(u'#'))
            out.push_back(line.toString());
    }
    return out;
}

void expectSameValue(const Uri &a, const Uri &b)
{
    EXPECT_EQ(a.toString(), b.toString());
    EXPECT_EQ(a.scheme(), b.scheme());
    EXPECT_EQ(a.hasAuthority(), b.hasAuthority());
    EXPECT_EQ(a.authority(), b.authority());
    EXPECT_EQ(a.userInfo(), b.userInfo());
    EXPECT_EQ(a.host(), b.host());
    EXPECT_EQ(a.port(), b.port());
    EXPECT_EQ(a.path(), b.path());
    EXPECT_EQ(a.hasQuery(), b.hasQuery());
    EXPECT_EQ(a.query(), b.query());
    EXPECT_EQ(a.hasFragment(), b.hasFragment());
    EXPECT_EQ(a.fragment(), b.fragment());
}

struct ParseCase
{
    std::string_view input;
    std::string_view text = {}; // the normalised text; empty when it is the input itself
    std::string_view scheme = {};
    const char *authority = nullptr; // nullptr: no authority
    std::string_view userInfo = {};
    std::string_view host = {};
    int port = -1;
    std::string_view path = {};
    const char *query = nullptr;
    const char *fragment = nullptr;
};

const std::vector<ParseCase> kParseCases = {
    {.input = "http://Example.COM:8080/a/b?x=1#f",
     .text = "http://example.com:8080/a/b?x=1#f",
     .scheme = "http",
     .authority = "example.com:8080",
     .host = "example.com",
     .port = 8080,
     .path = "/a/b",
     .query = "x=1",
     .fragment = "f"},
    {.input = "HTTPS://host", .text = "https://host", .scheme = "https", .authority = "host", .host = "host"},
    {.input = "HTTP://USER:Pass@HOST.Com/Path?Q=A#F",
     .text = "http://USER:Pass@host.com/Path?Q=A#F",
     .scheme = "http",
     .authority = "USER:Pass@host.com",
     .userInfo = "USER:Pass",
     .host = "host.com",
     .path = "/Path",
     .query = "Q=A",
     .fragment = "F"},
    {.input = "http://user:pa@ss@host/",
     .scheme = "http",
     .authority = "user:pa@ss@host",
     .userInfo = "user:pa@ss",
     .host = "host",
     .path = "/"},
    {.input = "udp://@239.0.0.1:1234",
     .scheme = "udp",
     .authority = "@239.0.0.1:1234",
     .host = "239.0.0.1",
     .port = 1234},
    {.input = "http://[::1]:80/x",
     .scheme = "http",
     .authority = "[::1]:80",
     .host = "::1",
     .port = 80,
     .path = "/x"},
    {.input = "http://u@[2001:DB8::A]/",
     .text = "http://u@[2001:db8::a]/",
     .scheme = "http",
     .authority = "u@[2001:db8::a]",
     .userInfo = "u",
     .host = "2001:db8::a",
     .path = "/"},
    {.input = "http://u:p@[::1]:8080/",
     .scheme = "http",
     .authority = "u:p@[::1]:8080",
     .userInfo = "u:p",
     .host = "::1",
     .port = 8080,
     .path = "/"},
    {.input = "s://h:2", .scheme = "s", .authority = "h:2", .host = "h", .port = 2},
    {.input = "//u@h.example.com:81/x",
     .authority = "u@h.example.com:81",
     .userInfo = "u",
     .host = "h.example.com",
     .port = 81,
     .path = "/x"},
    {.input = "http://[::ffff:192.0.2.1]",
     .scheme = "http",
     .authority = "[::ffff:192.0.2.1]",
     .host = "::ffff:192.0.2.1"},
    {.input = "http://[v1.Fe:x]:/",
     .text = "http://[v1.fe:x]:/",
     .scheme = "http",
     .authority = "[v1.fe:x]:",
     .host = "v1.fe:x",
     .path = "/"},
    {.input = "http://host:/", .scheme = "http", .authority = "host:", .host = "host", .path = "/"},
    {.input = "http://host:0080", .scheme = "http", .authority = "host:0080", .host = "host", .port = 80},
    {.input = "http://host:65535?",
     .scheme = "http",
     .authority = "host:65535",
     .host = "host",
     .port = 65535,
     .query = ""},
    {.input = "http://host/a b", .scheme = "http", .authority = "host", .host = "host", .path = "/a b"},
    {.input = "http://h?q#f?g",
     .scheme = "http",
     .authority = "h",
     .host = "h",
     .query = "q",
     .fragment = "f?g"},
    {.input = "http://h/p#f#g?x",
     .scheme = "http",
     .authority = "h",
     .host = "h",
     .path = "/p",
     .fragment = "f#g?x"},
    {.input = "http://h#", .scheme = "http", .authority = "h", .host = "h", .fragment = ""},
    // Percent escapes in a host keep the case of their hex digits.
    {.input = "http://%C3%A9X.COM/",
     .text = "http://%C3%A9x.com/",
     .scheme = "http",
     .authority = "%C3%A9x.com",
     .host = "%C3%A9x.com",
     .path = "/"},
    {.input = "http://Bücher.Example/Ä",
     .text = "http://bücher.example/Ä",
     .scheme = "http",
     .authority = "bücher.example",
     .host = "bücher.example",
     .path = "/Ä"},
    {.input = "file:///tmp/x", .scheme = "file", .authority = "", .path = "/tmp/x"},
    {.input = "///x", .authority = "", .path = "/x"},
    {.input = "//cdn.Example.com/x.png",
     .text = "//cdn.example.com/x.png",
     .authority = "cdn.example.com",
     .host = "cdn.example.com",
     .path = "/x.png"},
    {.input = "/poster.jpg", .path = "/poster.jpg"},
    {.input = "poster.jpg", .path = "poster.jpg"},
    {.input = "./a:b", .path = "./a:b"},
    {.input = "?q=1", .query = "q=1"},
    {.input = "#top", .fragment = "top"},
    {.input = "100%", .path = "100%"},
    {.input = "mailto:a@b", .scheme = "mailto", .path = "a@b"},
    {.input = "a:b:c", .scheme = "a", .path = "b:c"},
    {.input = "X+Y.z-9:rest", .text = "x+y.z-9:rest", .scheme = "x+y.z-9", .path = "rest"},
    {.input = "http:", .scheme = "http"},
    {.input = "http:/x//y", .scheme = "http", .path = "/x//y"},
};

TEST(UriTest, ParsesComponents)
{
    for (const ParseCase &c : kParseCases) {
        SCOPED_TRACE(std::string(c.input));
        const std::optional<Uri> u = Uri::parse(fromUtf8(c.input));
        ASSERT_TRUE(u.has_value());
        EXPECT_EQ(utf8(u->toString()), c.text.empty() ? c.input : c.text);
        EXPECT_EQ(u->hasScheme(), !c.scheme.empty());
        EXPECT_EQ(utf8(u->scheme()), c.scheme);
        ASSERT_EQ(u->hasAuthority(), c.authority != nullptr);
        if (c.authority) {
            EXPECT_EQ(utf8(u->authority()), c.authority);
        }
        EXPECT_EQ(utf8(u->userInfo()), c.userInfo);
        EXPECT_EQ(utf8(u->host()), c.host);
        EXPECT_EQ(u->port().value_or(-1), c.port);
        EXPECT_EQ(utf8(u->path()), c.path);
        ASSERT_EQ(u->hasQuery(), c.query != nullptr);
        if (c.query) {
            EXPECT_EQ(utf8(u->query()), c.query);
        }
        ASSERT_EQ(u->hasFragment(), c.fragment != nullptr);
        if (c.fragment) {
            EXPECT_EQ(utf8(u->fragment()), c.fragment);
        }
    }
}

struct RejectCase
{
    std::string_view input;
    const char *why;
};

const std::vector<RejectCase> kRejectCases = {
    {"", "empty"},
    {":foo", "empty scheme"},
    {"a b:c", "space before the first colon"},
    {"1http://x", "scheme starting with a digit"},
    {"ht_tp://x", "underscore in a scheme"},
    {"é:x", "non-ASCII scheme"},
    {"http://host:99999/", "port out of range"},
    {"http://host:65536", "port just out of range"},
    {"http://host:4294967376/", "port that wraps 32 bits"},
    {"http://host:abc/", "letters in the port"},
    {"http://host:80:90/", "two ports"},
    {"http://host:-1/", "signed port"},
    {"http://::1/", "IPv6 without brackets"},
    {"http://[::1/x", "unclosed IP literal"},
    {"http://[::1?]", "query inside an IP literal"},
    {"http://[::1]x/", "junk after an IP literal"},
    {"http://[::1]:8a/", "letters in the port of an IP literal"},
    {"http://[]/", "empty IP literal"},
    {"http://[::g]/", "non-hex digit in an IPv6 literal"},
    {"http://[1.2.3.4]/", "IPv4 in brackets"},
    {"http://[v1.]/", "IPvFuture without an address"},
    {"http://[v.x]/", "IPvFuture without a version"},
    {"http://ho st/", "space in the host"},
    {"http://host\u00a0x/", "no-break space in the host"},
    {"http://host\u3000/", "ideographic space in the host"},
    {"http://a<b/", "< in the host"},
    {"http://a>b/", "> in the host"},
    {"http://a\"b/", "quote in the host"},
    {"http://a{b/", "{ in the host"},
    {"http://a}b/", "} in the host"},
    {"http://a|b/", "| in the host"},
    {"http://a\\b/", "backslash in the host"},
    {"http://a^b/", "^ in the host"},
    {"http://a`b/", "backquote in the host"},
    {"http://a[b]/", "brackets inside a host name"},
    {"http://a]/", "closing bracket in the host"},
    {"http://host/\r\nX", "CR LF in the path"},
    {"http://host/?a=\nb", "LF in the query"},
    {"http://host/#\t", "tab in the fragment"},
    {"http://host/\x7f", "DEL"},
    {"http://host/\0x"sv, "NUL"},
    {"\x1b[0mhttp://host/", "escape sequence before the address"},
};

TEST(UriTest, RejectsMalformedAddresses)
{
    for (const RejectCase &c : kRejectCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(Uri::parse(fromUtf8(c.input)).has_value());
        EXPECT_FALSE(Uri::parse(QStringView(fromUtf8(c.input))).has_value());
    }
}

struct EncodeCase
{
    std::string_view input;
    std::string_view encoded;
};

const std::vector<EncodeCase> kEncodeCases = {
    {"http://host/a b", "http://host/a%20b"},
    {"100%", "100%25"},
    {"http://host/café", "http://host/caf%C3%A9"},
    {"http://Example.COM/ü?q=ñ#ß", "http://example.com/%C3%BC?q=%C3%B1#%C3%9F"},
    {"http://h/ロゴ", "http://h/%E3%83%AD%E3%82%B4"},
    {"http://h/🎬", "http://h/%F0%9F%8E%AC"},
    {"http://h/%41%zz%4", "http://h/%41%25zz%254"},
    {"http://h/a%2fb%", "http://h/a%2fb%25"},
    {"http://h/\"<>\\^`{|}", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
    {"http://u:p@h:1/a;b,c=d!$&'()*+:@/?x=[y]&z=/?#~-._",
     "http://u:p@h:1/a;b,c=d!$&'()*+:@/?x=[y]&z=/?#~-._"},
    {"http://user:p@s@s@host/@", "http://user:p%40s%40s@host/@"},
    {"udp://@239.0.0.1:1234", "udp://@239.0.0.1:1234"},
};

TEST(UriTest, EncodesForTheWire)
{
    for (const EncodeCase &c : kEncodeCases) {
        SCOPED_TRACE(std::string(c.input));
        const std::optional<Uri> u = Uri::parse(fromUtf8(c.input));
        ASSERT_TRUE(u.has_value());
        EXPECT_EQ(u->toEncoded().toStdString(), c.encoded);
    }
}

TEST(UriTest, EncodesLoneSurrogatesAsReplacementCharacter)
{
    const QString prefix = QStringLiteral("http://h/");
    const std::vector<std::pair<QString, std::string>> cases = {
        {prefix + QChar(0xd83c), "http://h/%EF%BF%BD"},
        {prefix + QChar(0xdfac) + u'x', "http://h/%EF%BF%BDx"},
        {prefix + QChar(0xd83c) + QChar(0xd83c) + QChar(0xdfac), "http://h/%EF%BF%BD%F0%9F%8E%AC"},
    };
    for (const auto &[input, encoded] : cases) {
        SCOPED_TRACE(encoded);
        const std::optional<Uri> u = Uri::parse(input);
        ASSERT_TRUE(u.has_value());
        EXPECT_EQ(u->toEncoded().toStdString(), encoded);
    }
}

// The tricky inputs of the tables above plus every fixture address.
std::vector<QString> propertyInputs()
{
    std::vector<QString> out = fixtureAddresses();
    for (const ParseCase &c : kParseCases)
        out.push_back(fromUtf8(c.input));
    for (const EncodeCase &c : kEncodeCases)
        out.push_back(fromUtf8(c.input));
    return out;
}

TEST(UriTest, TextFormParsesToTheSameValue)
{
    for (const QString &input : propertyInputs()) {
        SCOPED_TRACE(input.toStdString());
        const std::optional<Uri> first = Uri::parse(input);
        ASSERT_TRUE(first.has_value());
        const std::optional<Uri> second = Uri::parse(QStringView(first->toString()));
        ASSERT_TRUE(second.has_value());
        expectSameValue(*first, *second);
        EXPECT_EQ(qHash(*first), qHash(*second));
    }
}

TEST(UriTest, EncodedFormIsWireSafeAndStable)
{
    for (const QString &input : propertyInputs()) {
        SCOPED_TRACE(input.toStdString());
        const std::optional<Uri> u = Uri::parse(input);
        ASSERT_TRUE(u.has_value());
        const QByteArray encoded = u->toEncoded();
        for (qsizetype i = 0; i < encoded.size(); ++i) {
            const char c = encoded[i];
            ASSERT_TRUE(c > 0x20 && c < 0x7f &&
                        std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos)
                << i;
            if (c == '%') {
                ASSERT_TRUE(i + 2 < encoded.size() && isxdigit(encoded[i + 1]) && isxdigit(encoded[i + 2]))
                    << i;
            }
        }
        // Encoding only replaces characters by escapes: the delimiters stay where they were.
        const std::optional<Uri> again = Uri::parse(QString::fromLatin1(encoded));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->toEncoded(), encoded);
        EXPECT_EQ(again->hasAuthority(), u->hasAuthority());
        EXPECT_EQ(again->port(), u->port());
        EXPECT_EQ(again->hasQuery(), u->hasQuery());
        EXPECT_EQ(again->hasFragment(), u->hasFragment());
        if (!u->toString().contains(u'%')) {
            EXPECT_EQ(QByteArray::fromPercentEncoding(encoded), u->toString().toUtf8());
        }
    }
}

TEST(UriTest, SharesTheTextWhenNothingIsNormalised)
{
    const QString plain = QStringLiteral("http://line.example.net:8080/live/u/p/1.ts").toLower();
    const std::optional<Uri> u = Uri::parse(plain);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->toString().constData(), plain.constData());

    const QString mixed = QStringLiteral("HTTP://Line.Example.NET/A");
    const std::optional<Uri> lowered = Uri::parse(mixed);
    ASSERT_TRUE(lowered.has_value());
    EXPECT_EQ(lowered->toString(), QStringLiteral("http://line.example.net/A"));
    EXPECT_EQ(mixed, QStringLiteral("HTTP://Line.Example.NET/A"));
}

TEST(UriTest, ViewParseKeepsOnlyTheViewedText)
{
    const QString line = QStringLiteral("#EXTINF:-1,x\nhttp://h:81/s?q#f\n");
    const QStringView view = QStringView(line).sliced(13, 17);
    const std::optional<Uri> u = Uri::parse(view);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->toString(), QStringLiteral("http://h:81/s?q#f"));
    EXPECT_EQ(u->port(), 81);
    EXPECT_EQ(utf8(u->fragment()), "f");
}

TEST(UriTest, NormalisedAddressesAreOneKey)
{
    QSet<Uri> set;
    for (const char *text : {"HTTP://Example.com/a", "http://EXAMPLE.com/a", "http://example.com/a"})
        set.insert(*Uri::parse(QString::fromUtf8(text)));
    EXPECT_EQ(set.size(), 1);
    // The path is case-sensitive.
    set.insert(*Uri::parse(QStringLiteral("http://example.com/A")));
    EXPECT_EQ(set.size(), 2);
}

struct QUrlCase
{
    std::string_view input;
    std::string_view encoded; // QUrl::toEncoded() of the converted value
    std::string_view userInfo;
    std::string_view host;
    int port;
    std::string_view path; // decoded, as QUrl::path() gives it
};

TEST(UriTest, ConvertsToQUrl)
{
    const std::vector<QUrlCase> cases = {
        {"http://host/a b", "http://host/a%20b", "", "host", -1, "/a b"},
        {"HTTP://Example.com:8080/café?q=ü#f", "http://example.com:8080/caf%C3%A9?q=%C3%BC#f", "",
         "example.com", 8080, "/café"},
        {"http://[2001:db8::1]:8080/live/u/p/1.ts", "http://[2001:db8::1]:8080/live/u/p/1.ts", "",
         "2001:db8::1", 8080, "/live/u/p/1.ts"},
        {"rtsp://admin:12345@192.168.1.64:554/h264", "rtsp://admin:12345@192.168.1.64:554/h264",
         "admin:12345", "192.168.1.64", 554, "/h264"},
        {"http://user:pa@ss@host/", "http://user:pa%40ss@host/", "user:pa@ss", "host", -1, "/"},
        {"http://example.com/100%", "http://example.com/100%25", "", "example.com", -1, "/100%"},
        // A strict reader refuses an escaped host name; the tolerant one turns it into its ASCII form.
        {"http://bücher.example/", "http://xn--bcher-kva.example/", "", "xn--bcher-kva.example", -1, "/"},
        {"/poster.jpg", "/poster.jpg", "", "", -1, "/poster.jpg"},
    };
    for (const QUrlCase &c : cases) {
        SCOPED_TRACE(std::string(c.input));
        const QUrl url = Uri::parse(fromUtf8(c.input))->toQUrl();
        ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
        EXPECT_EQ(url.toEncoded().toStdString(), c.encoded);
        EXPECT_EQ(utf8(url.userInfo()), c.userInfo);
        EXPECT_EQ(utf8(url.host()), c.host);
        EXPECT_EQ(url.port(), c.port);
        EXPECT_EQ(utf8(url.path()), c.path);
    }
}

// Where QUrl accepts a playlist address, both must see the same components. QUrl re-encodes
// what it keeps, so its fully encoded components are compared with the components of our
// encoded form; hosts are compared lower-cased (QUrl normalises them).
TEST(UriTest, AgreesWithQUrlOnPlaylistAddresses)
{
    int compared = 0;
    for (const QString &text : fixtureAddresses()) {
        SCOPED_TRACE(text.toStdString());
        const std::optional<Uri> parsed = Uri::parse(text);
        ASSERT_TRUE(parsed.has_value());
        const QUrl url(text, QUrl::TolerantMode);
        if (!url.isValid())
            continue;
        ++compared;
        const Uri encoded = *Uri::parse(QString::fromLatin1(parsed->toEncoded()));
        EXPECT_EQ(url.scheme(), parsed->scheme());
        EXPECT_EQ(url.host(), parsed->host().toString().toLower());
        EXPECT_EQ(url.port(), parsed->port().value_or(-1));
        EXPECT_EQ(url.path(QUrl::FullyEncoded), encoded.path());
        EXPECT_EQ(url.hasQuery(), parsed->hasQuery());
        EXPECT_EQ(url.query(QUrl::FullyEncoded), encoded.query());
        EXPECT_EQ(url.hasFragment(), parsed->hasFragment());
        EXPECT_EQ(url.fragment(QUrl::FullyEncoded), encoded.fragment());
    }
    EXPECT_GT(compared, 40);
}

} // namespace

#include "core/util/address_credentials.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace address_credentials;

namespace {

TEST(AddressCredentials, MaskAndComplete)
{
    const struct
    {
        const char *address;
        const char *masked;
        const char *password; // what passwordIn finds, decoded
    } cases[] = {
        {"http://h.example.com:8080/live/ana/s3cr3t/123.ts", "http://h.example.com:8080/live/ana/***/123.ts",
         "s3cr3t"},
        {"http://h.example.com/movie/ana/s3cr3t/9.mkv", "http://h.example.com/movie/ana/***/9.mkv", "s3cr3t"},
        {"http://h.example.com/SERIES/ana/p%2Fw/9.mp4", "http://h.example.com/SERIES/ana/***/9.mp4", "p/w"},
        {"http://h.example.com/get.php?username=ana&Password=p%40ss+1&type=m3u_plus",
         "http://h.example.com/get.php?username=ana&Password=***&type=m3u_plus", "p@ss 1"},
        {"http://ana:s3cr3t@h.example.com/list.m3u", "http://ana:***@h.example.com/list.m3u", "s3cr3t"},
        {"http://h.example.com/live/ana/s3cr3t/1.ts?password=s3cr3t",
         "http://h.example.com/live/ana/***/1.ts?password=***", "s3cr3t"},
        {"http://h.example.com/playlist.m3u", "http://h.example.com/playlist.m3u", nullptr},
        {"http://h.example.com/live/ana/1.ts", "http://h.example.com/live/ana/1.ts", nullptr}, // too short
        {"http://h.example.com/get.php?password=&x=1", "http://h.example.com/get.php?password=&x=1", nullptr},
        {"http://ana@h.example.com/x", "http://ana@h.example.com/x", nullptr},
        // Xtream lists write live channels without a kind, and films under /vod/ too.
        {"http://h.example.com:8080/ana/s3cr3t/1234", "http://h.example.com:8080/ana/***/1234", "s3cr3t"},
        {"http://h.example.com/ana/s3cr3t/1234.ts", "http://h.example.com/ana/***/1234.ts", "s3cr3t"},
        {"http://h.example.com/vod/ana/s3cr3t/9.mp4", "http://h.example.com/vod/ana/***/9.mp4", "s3cr3t"},
        {"http://h.example.com/hls/canal/index.m3u8", "http://h.example.com/hls/canal/index.m3u8", nullptr},
        // A server whose own path ends in a kind name: the password, never the user name.
        {"http://h.example.com/live/live/ana/s3cr3t/1.ts", "http://h.example.com/live/live/ana/***/1.ts",
         "s3cr3t"},
        {"http://h.example.com/panel/live/movie/ana/s3cr3t/9.mkv",
         "http://h.example.com/panel/live/movie/ana/***/9.mkv", "s3cr3t"},
        {"http://h.example.com/play?user=ana&pass=s3cr3t", "http://h.example.com/play?user=ana&pass=***",
         "s3cr3t"},
        {"http://h.example.com/play?user=ana&PWD=s3cr3t", "http://h.example.com/play?user=ana&PWD=***",
         "s3cr3t"},
        {"http://h.example.com/play/1.m3u8?token=abc123", "http://h.example.com/play/1.m3u8?token=***",
         "abc123"},
        {"http://h.example.com/play?passage=1", "http://h.example.com/play?passage=1", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const Uri address = *Uri::parse(QString::fromLatin1(c.address));
        const Uri masked = mask(address);
        EXPECT_EQ(masked.toString(), QString::fromLatin1(c.masked));
        EXPECT_EQ(passwordIn(address),
                  c.password ? std::optional(QString::fromUtf8(c.password)) : std::nullopt);
        EXPECT_EQ(isMasked(masked), c.password != nullptr);
        EXPECT_FALSE(passwordIn(masked).has_value()) << "the mask is not a password";
        if (c.password) {
            EXPECT_FALSE(masked.toString().contains(QString::fromUtf8(c.password)));
        }
        EXPECT_EQ(mask(masked), masked);
    }
}

// Query parameters are secret by their name, in any letter case: the words themselves and the
// compounds that end in one.
TEST(AddressCredentials, SecretParameterNames)
{
    const struct
    {
        const char *query;
        const char *masked;
    } cases[] = {
        {"access_token=abc9", "access_token=***"},
        {"auth=abc9", "auth=***"},
        {"key=abc9", "key=***"},
        {"KEY=abc9", "KEY=***"},
        {"api_key=abc9", "api_key=***"},
        {"apikey=abc9", "apikey=***"},
        {"apiKey=abc9", "apiKey=***"},
        {"x-api-key=abc9", "x-api-key=***"},
        {"sig=abc9", "sig=***"},
        {"Signature=abc9", "Signature=***"},
        {"X-Amz-Signature=abc9&X-Amz-Security-Token=def8", "X-Amz-Signature=***&X-Amz-Security-Token=***"},
        {"accesstoken=abc9", "accesstoken=***"},
        {"client_secret=abc9", "client_secret=***"},
        {"passwd=abc9", "passwd=***"},
        {"e=1&key=abc9&sig=def8&n=2", "e=1&key=***&sig=***&n=2"},
        // Streaming servers' and CDNs' own names: Wowza, Akamai, tokens of the JWT kind.
        {"wmsAuthSign=c2VydmVyX3RpbWU9", "wmsAuthSign=***"},
        {"hdnts=exp=1700000000~acl=/*~hmac=ab12", "hdnts=***"},
        {"hdnea=exp=1700000000~hmac=ab12", "hdnea=***"},
        {"__token__=exp=1700000000~hmac=ab12", "__token__=***"},
        {"jwt=eyJhbGciOi.eyJzdWIi.c2ln", "jwt=***"},
        {"id_jwt=eyJhbGciOi", "id_jwt=***"},
        {"sign=abc9&t=1", "sign=***&t=1"},
        {"auth_sign=abc9", "auth_sign=***"},
        {"txSecret=abc9&txTime=65f0", "txSecret=***&txTime=65f0"},
        // Any letter of a name percent-encoded, in either case of its digits and of the name.
        {"pass%77ord=abc9", "pass%77ord=***"},
        {"%50ASSWORD=abc9", "%50ASSWORD=***"},
        {"to%6Ben=abc9", "to%6Ben=***"},
        {"wmsAuth%53ign=abc9", "wmsAuth%53ign=***"},
        {"access%5ftoken=abc9", "access%5ftoken=***"},
        // Encoded twice, the name the server reads is "pass%77ord": no secret's.
        {"pass%2577ord=abc9", "pass%2577ord=abc9"},
        // Names that only contain a secret's letters stay.
        {"keyword=abc9", "keyword=abc9"},
        {"monkey=abc9", "monkey=abc9"},
        {"key_id=abc9", "key_id=abc9"},
        {"tokens=3", "tokens=3"},
        {"signed=1", "signed=1"},
        {"authority=abc9", "authority=abc9"},
        {"passage=abc9", "passage=abc9"},
        {"signal=abc9", "signal=abc9"},
        {"design=abc9", "design=abc9"},
        {"jwts=2", "jwts=2"},
        {"m%6Fnkey=abc9", "m%6Fnkey=abc9"},
        {"key=", "key="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const QString prefix = QStringLiteral("https://cdn.example.com/v/7.m3u8?");
        const Uri address = *Uri::parse(prefix + QString::fromLatin1(c.query));
        const Uri masked = mask(address);
        EXPECT_EQ(masked.toString(), prefix + QString::fromLatin1(c.masked));
        EXPECT_EQ(isMasked(masked), masked != address);
        EXPECT_EQ(passwordIn(address).has_value(), masked != address);
    }
}

// Parameters of a path segment ("index.m3u8;token=…") are secret by their name as query
// parameters are, in any segment; the rest of the path stays as written.
TEST(AddressCredentials, SecretPathParameters)
{
    const struct
    {
        const char *address;
        const char *masked;
    } cases[] = {
        {"https://cdn.example.com/live/index.m3u8;token=abc9",
         "https://cdn.example.com/live/index.m3u8;token=***"},
        {"https://cdn.example.com/hls;jwt=abc9/index.m3u8", "https://cdn.example.com/hls;jwt=***/index.m3u8"},
        {"https://cdn.example.com/v/7.ts;session=1;wmsAuthSign=abc9",
         "https://cdn.example.com/v/7.ts;session=1;wmsAuthSign=***"},
        {"https://cdn.example.com/v/7.ts;Pass%77ord=abc9?n=1",
         "https://cdn.example.com/v/7.ts;Pass%77ord=***?n=1"},
        {"https://cdn.example.com/v/7.ts;token=abc9?token=def8",
         "https://cdn.example.com/v/7.ts;token=***?token=***"},
        {"https://cdn.example.com/v;a/7.ts;monkey=1", "https://cdn.example.com/v;a/7.ts;monkey=1"},
        {"https://cdn.example.com/v/7.ts;token=", "https://cdn.example.com/v/7.ts;token="},
        // A query's "name=value" pairs are split at "&" only, as before.
        {"https://cdn.example.com/v/7.ts?a=1;token=abc9", "https://cdn.example.com/v/7.ts?a=1;token=abc9"},
        {"http://h.example.com/live/ana/s3cr3t/1.ts;hdnts=abc9",
         "http://h.example.com/live/ana/***/1.ts;hdnts=***"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const Uri address = *Uri::parse(QString::fromLatin1(c.address));
        const Uri masked = mask(address);
        EXPECT_EQ(masked.toString().toStdString(), c.masked);
        EXPECT_EQ(isMasked(masked), masked != address);
        EXPECT_EQ(mask(masked), masked);
    }
    // The known password as a path parameter is put back where it was taken from, escaped for it.
    const Uri withPassword = *Uri::parse(QStringLiteral("https://cdn.example.com/v/7.ts;k=p%3Bw"));
    const Uri masked = mask(withPassword, u"p;w");
    EXPECT_EQ(masked.toString(), QStringLiteral("https://cdn.example.com/v/7.ts;k=***"));
    EXPECT_EQ(complete(masked, QStringLiteral("p;w")), withPassword);
}

TEST(AddressCredentials, CompletionEncodesThePasswordForItsPlace)
{
    const struct
    {
        const char *masked;
        const char16_t *password;
        const char *expected;
    } cases[] = {
        {"http://h.example.com/live/ana/***/1.ts", u"s3cr3t", "http://h.example.com/live/ana/s3cr3t/1.ts"},
        {"http://h.example.com/live/ana/***/1.ts", u"a/b?c#d",
         "http://h.example.com/live/ana/a%2Fb%3Fc%23d/1.ts"},
        {"http://h.example.com/get.php?username=ana&password=***", u"p@ss 1&x=2",
         "http://h.example.com/get.php?username=ana&password=p%40ss+1%26x%3D2"},
        {"http://ana:***@h.example.com/x", u"p:w@", "http://ana:p%3Aw%40@h.example.com/x"},
        {"http://h.example.com/live/ana/***/1.ts", u"contrase\u00f1a",
         "http://h.example.com/live/ana/contrase%C3%B1a/1.ts"},
        {"http://h.example.com/plain", u"pw", "http://h.example.com/plain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.masked);
        const Uri completed =
            complete(*Uri::parse(QString::fromLatin1(c.masked)), QString::fromUtf16(c.password));
        EXPECT_EQ(completed.toString().toStdString(), c.expected);
        if (isMasked(*Uri::parse(QString::fromLatin1(c.masked)))) {
            EXPECT_EQ(passwordIn(completed), QString::fromUtf16(c.password))
                << "what completion wrote reads back";
        }
    }
}

// A playlist's own password is masked wherever an address holds it as a whole part, and the
// completion puts it back in every place it was taken from.
TEST(AddressCredentials, AKnownPasswordIsMaskedWhereverItStands)
{
    const struct
    {
        const char *address;
        const char16_t *password;
        const char *masked;
        bool restored = true; // completion with the password gives the address back
    } cases[] = {
        {"http://h.example.com/timeshift/ana/pw9/60/2024-05-01:20-00/7.ts", u"pw9",
         "http://h.example.com/timeshift/ana/***/60/2024-05-01:20-00/7.ts"},
        {"http://h.example.com/base/ana/pw9/7", u"pw9", "http://h.example.com/base/ana/***/7"},
        {"http://h.example.com/canal.m3u8?auth=pw9&k=pw9", u"pw9",
         "http://h.example.com/canal.m3u8?auth=***&k=***"},
        {"http://h.example.com/ana/p%2Fw/7?clave=p%2Fw", u"p/w", "http://h.example.com/ana/***/7?clave=***"},
        {"http://h.example.com/x?c=p+w", u"p w", "http://h.example.com/x?c=***"},
        // Only whole parts: a longer segment or value that merely contains it stays.
        {"http://h.example.com/pw9x/7.ts?v=pw99", u"pw9", "http://h.example.com/pw9x/7.ts?v=pw99"},
        // The helper's own finds come out as before.
        {"http://h.example.com/live/ana/otra/7.ts", u"pw9", "http://h.example.com/live/ana/***/7.ts", false},
        {"http://h.example.com/live/ana/pw9/7.ts", u"", "http://h.example.com/live/ana/***/7.ts", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const QString password = QString::fromUtf16(c.password);
        const Uri address = *Uri::parse(QString::fromLatin1(c.address));
        const Uri masked = mask(address, password);
        EXPECT_EQ(masked.toString().toStdString(), c.masked);
        EXPECT_EQ(isMasked(masked), masked != address);
        if (c.restored) {
            EXPECT_EQ(complete(masked, password), address);
            if (masked != address) {
                EXPECT_TRUE(mayHold(address.toString(), password)) << "the quick test must not miss it";
            }
        }
    }
}

} // namespace

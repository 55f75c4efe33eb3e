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

} // namespace

#include "core/catalog/stream_identity.h"

#include "core/util/address_credentials.h"

#include "catalog_items.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using catalog_test::item;

namespace {

Uri address(const char *text)
{
    return *Uri::parse(QString::fromUtf8(text));
}

// The store's masker for a playlist whose password is "s3cret".
const stream_identity::Masker kMask = [](const Uri &a) { return address_credentials::mask(a, u"s3cret"); };

} // namespace

// What a kept address (history line, download) is the own stream of: for a list's item its
// address compared once both are masked, whatever the catalogue left unmasked; for an account's
// item the stream id its address names, whatever the server.
TEST(StreamIdentity, AKeptAddressIsTheOwnStreamOfTheItemItNames)
{
    const MediaItem listed =
        item({.id = u"movie-5"_s,
              .streamID = u"5"_s,
              .kind = MediaKind::movie,
              .directURL = Uri::parse(u"http://cdn.example.com/vod/Lobo.mp4?token=abc"_s)});
    // A list written by a panel: its password in the catalogue as the store masks it.
    const MediaItem panelList =
        item({.id = u"movie-6"_s,
              .streamID = u"6"_s,
              .kind = MediaKind::movie,
              .directURL = Uri::parse(u"http://panel.example.com/movie/ana/***/77.mkv"_s)});
    const MediaItem film = item({.id = u"movie-77"_s, .streamID = u"77"_s, .kind = MediaKind::movie});
    const MediaItem channel = item({.id = u"live-9"_s, .streamID = u"9"_s, .kind = MediaKind::live});
    const MediaItem radio = item({.id = u"radio-9"_s, .streamID = u"9"_s, .kind = MediaKind::radio});
    const MediaItem series = item({.id = u"series-77"_s, .streamID = u"77"_s, .kind = MediaKind::series});
    struct Case
    {
        const char *what;
        const MediaItem &item;
        const char *kept;
        bool own;
    };
    const Case cases[] = {
        {"the list's address, kept masked", listed, "http://cdn.example.com/vod/Lobo.mp4?token=***", true},
        {"the list's address as it stands", listed, "http://cdn.example.com/vod/Lobo.mp4?token=abc", true},
        {"another title of the list", listed, "http://cdn.example.com/vod/Oso.mp4?token=***", false},
        {"the same file on another host", listed, "http://cdn2.example.com/vod/Lobo.mp4?token=***", false},
        {"a panel list's address with the password", panelList,
         "http://panel.example.com/movie/ana/s3cret/77.mkv", true},
        {"a panel list's address, kept masked", panelList, "http://panel.example.com/movie/ana/***/77.mkv",
         true},
        {"an account's film", film, "http://panel.example.com/movie/ana/***/77.mkv", true},
        {"an account's film on a new server", film, "https://new.example.com:8443/x/movie/ana/***/77.mp4",
         true},
        {"an account's film under another id", film, "http://panel.example.com/movie/ana/***/78.mkv", false},
        {"an account's film named as a channel", film, "http://panel.example.com/live/ana/***/77.ts", false},
        {"an episode is no film", film, "http://panel.example.com/series/ana/***/77.mkv", false},
        {"an account's channel", channel, "http://panel.example.com/live/ana/***/9.m3u8", true},
        {"an account's channel written without a kind", channel, "http://panel.example.com/ana/***/9", true},
        {"an account's radio station", radio, "http://panel.example.com/live/ana/***/9.ts", true},
        {"an address that is no stream of an account", film, "http://cdn.example.com/vod/77.mkv", false},
        {"a series plays no address of its own", series, "http://panel.example.com/series/ana/***/77.mkv",
         false},
        {"no address tells nothing", film, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Uri kept = *c.kept ? address(c.kept) : Uri();
        EXPECT_EQ(stream_identity::isOwnAddress(c.item, kept, kMask), c.own);
        // Equal once masked means equal keys: the index of a catalogue by address finds it.
        if (c.own && c.item.directURL() && !kept.isEmpty())
            EXPECT_EQ(stream_identity::addressKey(kept), stream_identity::addressKey(*c.item.directURL()));
    }

    EXPECT_TRUE(
        stream_identity::isEpisodeAddress(u"77"_s, address("http://p.example.com/series/ana/***/77.mkv")));
    EXPECT_FALSE(
        stream_identity::isEpisodeAddress(u"77"_s, address("http://p.example.com/movie/ana/***/77.mkv")));
    EXPECT_FALSE(
        stream_identity::isEpisodeAddress(u"77"_s, address("http://p.example.com/series/ana/***/78.mkv")));

    // Two kept addresses: a download's and a history line's of the same stream, masked at
    // different times or with the server moved.
    EXPECT_TRUE(stream_identity::sameStream(address("http://cdn.example.com/a.mp4?token=abc"),
                                            address("http://cdn.example.com/a.mp4?token=***"), kMask));
    EXPECT_TRUE(stream_identity::sameStream(address("http://old.example.com/movie/ana/***/77.mkv"),
                                            address("http://new.example.com/movie/ana/***/77.mkv"), kMask));
    EXPECT_FALSE(stream_identity::sameStream(address("http://cdn.example.com/a.mp4"),
                                             address("http://cdn.example.com/b.mp4"), kMask));
}

// Lists often name every channel's stream alike in a folder of its own: the key keeps them apart.
TEST(StreamIdentity, AddressKeysTellApartStreamsThatShareAFileName)
{
    EXPECT_NE(stream_identity::addressKey(address("https://cdn.example.com/uno/index.m3u8")),
              stream_identity::addressKey(address("https://cdn.example.com/dos/index.m3u8")));
    EXPECT_NE(stream_identity::addressKey(address("http://panel.example.com/live/ana/***/9.ts")),
              stream_identity::addressKey(address("http://panel.example.com/live/ana/***/10.ts")));
}

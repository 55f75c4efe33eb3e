// The playback records, the mapping of libmpv's track list and the option values every open sets.
#include "core/models/playback_source.h"
#include "player/masked_text.h"
#include "player/mpv_options.h"
#include "player/player_mapping.h"
#include "player/quality_option.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

Uri uri(const char *text)
{
    return *Uri::parse(QString::fromUtf8(text));
}

QString valueOf(const QList<mpv_options::Setting> &settings, const char *name)
{
    for (const auto &setting : settings) {
        if (qstrcmp(setting.name, name) == 0)
            return setting.text;
    }
    return QStringLiteral("<unset>");
}

} // namespace

TEST(PlaybackSourceTest, WithUrlKeepsThePlaybackChoicesAndDropsHeadersAndFallback)
{
    PlaybackSource source;
    source.url = uri("http://panel.example/live/u/p/1.ts");
    source.userAgent = QStringLiteral("Agent/1");
    source.isLive = true;
    source.start = 754250ms;
    source.bufferSeconds = 12.5;
    source.fallbackUrl = uri("http://panel.example/live/u/p/1.m3u8");
    source.headers.insert(QStringLiteral("Host"), QStringLiteral("panel.example"));

    const PlaybackSource moved = source.withUrl(uri("http://10.0.0.1/live/u/p/1.ts"));
    EXPECT_EQ(moved.url.toString(), QStringLiteral("http://10.0.0.1/live/u/p/1.ts"));
    EXPECT_EQ(moved.userAgent, source.userAgent);
    EXPECT_TRUE(moved.isLive);
    EXPECT_EQ(moved.start, 754250ms);
    EXPECT_EQ(moved.bufferSeconds, 12.5);
    EXPECT_FALSE(moved.fallbackUrl.has_value());
    EXPECT_TRUE(moved.headers.isEmpty());

    PlaybackSource::Headers host;
    host.insert(QStringLiteral("Host"), QStringLiteral("panel.example:8080"));
    EXPECT_TRUE(value_equality::deepEquals(source.withUrl(source.url, host).headers, host));
    EXPECT_NE(source.withUrl(source.url), source);
}

TEST(QualityOptionTest, LabelHasHeightAndBitRateWithADecimalComma)
{
    struct Case
    {
        qint64 height;
        std::optional<qint64> bitrate;
        QString label;
    };
    const std::vector<Case> cases = {
        {576, std::nullopt, QStringLiteral("576p")},
        {1080, 4'500'000, QStringLiteral("1080p · 4,5 Mb/s")},
        {720, 2'345'678, QStringLiteral("720p · 2,3 Mb/s")},
        {720, 2'350'000, QStringLiteral("720p · 2,4 Mb/s")},
        {720, 0, QStringLiteral("720p")},
        {720, -5, QStringLiteral("720p")},
        {2160, 25'000'000, QStringLiteral("2160p · 25,0 Mb/s")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(
            (QualityOption{.id = QStringLiteral("1"), .height = c.height, .bitrate = c.bitrate}).label(),
            c.label);
    }
}

TEST(PlayerMappingTest, TrackTitleFallsBackToLanguageThenToANumber)
{
    EXPECT_EQ(player_mapping::trackTitle(0, u"spa", u"  Director  "), QStringLiteral("Director"));
    EXPECT_EQ(player_mapping::trackTitle(0, u" spa ", u" \u00a0 "), QStringLiteral("spa"));
    {
        test_support::InterfaceLanguage spanish{AppLanguage::spanish};
        EXPECT_EQ(player_mapping::trackTitle(0, u"", u""), QStringLiteral("Pista 1"));
        EXPECT_EQ(player_mapping::trackTitle(1, u"\ufeff", u""), QStringLiteral("Pista 2"));
    }
    test_support::InterfaceLanguage english{AppLanguage::english};
    EXPECT_EQ(player_mapping::trackTitle(0, u"", u""), QStringLiteral("Track 1"))
        << "the word is the interface's";
}

TEST(PlayerMappingTest, TracksOfATypeAreNumberedWithinTheirType)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    const QList<MpvTrack> tracks = {
        {.id = QStringLiteral("1"), .type = QStringLiteral("video")},
        {.id = QStringLiteral("1"), .type = QStringLiteral("audio"), .lang = QStringLiteral("spa")},
        {.id = QStringLiteral("2"), .type = QStringLiteral("audio")},
        {.id = QStringLiteral("1"), .type = QStringLiteral("sub")},
        {.id = QStringLiteral("auto"), .type = QStringLiteral("audio")},
    };
    const QList<MediaTrack> audio = player_mapping::mediaTracks(tracks, u"audio");
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(audio[0], (MediaTrack{.id = QStringLiteral("1"), .title = QStringLiteral("spa")}));
    EXPECT_EQ(audio[1], (MediaTrack{.id = QStringLiteral("2"), .title = QStringLiteral("Pista 2")}));
    EXPECT_EQ(player_mapping::mediaTracks(tracks, u"sub"),
              (QList<MediaTrack>{MediaTrack{.id = QStringLiteral("1"), .title = QStringLiteral("Pista 1")}}));
}

TEST(PlayerMappingTest, QualitiesNeedTwoHeightsAndGoHighestFirst)
{
    const auto video = [](const char *id, std::optional<qint64> height, std::optional<qint64> bitrate) {
        return MpvTrack{.id = QString::fromUtf8(id),
                        .type = QStringLiteral("video"),
                        .height = height,
                        .bitrate = bitrate};
    };
    EXPECT_TRUE(player_mapping::qualities({video("1", 720, 3'000'000)}).isEmpty());
    // A track without a height is no choice either.
    EXPECT_TRUE(
        player_mapping::qualities({video("1", 720, std::nullopt), video("2", std::nullopt, 1)}).isEmpty());

    const QList<QualityOption> offered = player_mapping::qualities({
        video("1", 720, 3'000'000),
        video("2", 720, 5'000'000),
        video("3", 1080, std::nullopt),
        video("4", 360, 800'000),
        video("5", 720, std::nullopt),
    });
    QStringList order;
    for (const QualityOption &option : offered)
        order.append(option.id);
    EXPECT_EQ(order, (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                  QStringLiteral("5"), QStringLiteral("4")}));
    EXPECT_EQ(offered[1].bitrate, 5'000'000);

    EXPECT_EQ(player_mapping::chosenQuality(u"2", offered), QStringLiteral("2"));
    EXPECT_EQ(player_mapping::chosenQuality(u"auto", offered), std::nullopt);
    EXPECT_EQ(player_mapping::chosenQuality(u"9", offered), std::nullopt);
}

TEST(MpvOptionsTest, ReadAheadIsSixSecondsLiveAndTheRoundedBufferOnDemand)
{
    struct Case
    {
        bool live;
        double bufferSeconds;
        QString readAhead;
    };
    const std::vector<Case> cases = {
        {true, 30, QStringLiteral("6")},     {true, 120, QStringLiteral("6")},
        {false, 30, QStringLiteral("30")},   {false, 12.5, QStringLiteral("13")},
        {false, 12.4, QStringLiteral("12")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bufferSeconds);
        PlaybackSource source;
        source.url = uri("http://panel.example/1.ts");
        source.isLive = c.live;
        source.bufferSeconds = c.bufferSeconds;
        EXPECT_EQ(
            valueOf(mpv_options::forOpen(source, 20, QStringLiteral("libmpv")), "demuxer-readahead-secs"),
            c.readAhead);
    }
}

TEST(MpvOptionsTest, EveryOpenSetsItsOwnRequestSettings)
{
    PlaybackSource source;
    source.url = uri("http://panel.example/1.ts");
    source.headers.insert(QStringLiteral("Host"), QStringLiteral("panel.example:8080"));
    source.headers.insert(QStringLiteral("X-Token"), QStringLiteral("a,b"));

    const QList<mpv_options::Setting> settings = mpv_options::forOpen(source, 20, QStringLiteral("libmpv"));
    QStringList names;
    for (const auto &setting : settings)
        names.append(QString::fromUtf8(setting.name));
    EXPECT_EQ(names.mid(0, 8),
              (QStringList{QStringLiteral("user-agent"), QStringLiteral("demuxer-lavf-o"),
                           QStringLiteral("stream-lavf-o"), QStringLiteral("network-timeout"),
                           QStringLiteral("http-header-fields"), QStringLiteral("tls-verify"),
                           QStringLiteral("cache"), QStringLiteral("demuxer-readahead-secs")}));
    // No user agent of its own: libmpv's default, not the previous source's.
    EXPECT_EQ(valueOf(settings, "user-agent"), QStringLiteral("libmpv"));
    EXPECT_EQ(valueOf(settings, "network-timeout"), QStringLiteral("20"));
    EXPECT_EQ(valueOf(settings, "tls-verify"), QStringLiteral("yes"));
    // Header values may hold commas: the list goes to libmpv as a list, not as one text.
    const auto headers = std::find_if(settings.begin(), settings.end(), [](const auto &s) {
        return qstrcmp(s.name, "http-header-fields") == 0;
    });
    ASSERT_TRUE(headers->list.has_value());
    EXPECT_EQ(*headers->list,
              (QStringList{QStringLiteral("Host: panel.example:8080"), QStringLiteral("X-Token: a,b")}));
    // A new file starts with libmpv's own track choice.
    EXPECT_EQ(valueOf(settings, "aid"), QStringLiteral("auto"));
    EXPECT_EQ(valueOf(settings, "vid"), QStringLiteral("auto"));

    source.userAgent = QStringLiteral("Agent/2");
    EXPECT_EQ(valueOf(mpv_options::forOpen(source, 20, QStringLiteral("libmpv")), "user-agent"),
              QStringLiteral("Agent/2"));
    source.userAgent = QString();
    EXPECT_EQ(valueOf(mpv_options::forOpen(source, 20, QStringLiteral("libmpv")), "user-agent"),
              QStringLiteral("libmpv"));
}

TEST(MpvOptionsTest, OnlyLocalSourcesMayReadFiles)
{
    PlaybackSource remote;
    remote.url = uri("https://panel.example/list.m3u8");
    const QString remoteValue = valueOf(mpv_options::forOpen(remote, 20, {}), "demuxer-lavf-o");
    EXPECT_EQ(remoteValue,
              QStringLiteral("allowed_extensions=ALL,allowed_segment_extensions=ALL,extension_picky=0,"
                             "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]"));

    PlaybackSource offline;
    offline.url = uri("file:///home/user/Downloads/film.mkv");
    offline.localFileAllowed = true;
    EXPECT_TRUE(valueOf(mpv_options::forOpen(offline, 20, {}), "demuxer-lavf-o")
                    .endsWith(u"protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]"));
    // A file address nobody allowed, or a network source that is allowed files, gains nothing.
    PlaybackSource named = offline;
    named.localFileAllowed = false;
    EXPECT_EQ(valueOf(mpv_options::forOpen(named, 20, {}), "demuxer-lavf-o"), remoteValue);
    PlaybackSource allowedRemote = remote;
    allowedRemote.localFileAllowed = true;
    EXPECT_EQ(valueOf(mpv_options::forOpen(allowedRemote, 20, {}), "demuxer-lavf-o"), remoteValue);
    // Before any open nothing may read files either.
    EXPECT_EQ(valueOf(mpv_options::afterInitialisation(), "demuxer-lavf-o"),
              QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                             "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]"));
}

TEST(MpvOptionsTest, StartAndSeekPositionsInSeconds)
{
    PlaybackSource source;
    source.url = uri("http://panel.example/film.mp4");
    EXPECT_EQ(mpv_options::startOption(source), std::nullopt);
    source.start = 12min + 34250ms;
    EXPECT_EQ(mpv_options::startOption(source), QStringLiteral("754.250"));

    EXPECT_EQ(mpv_options::seekTarget(-5000), QStringLiteral("0.0000"));
    EXPECT_EQ(mpv_options::seekTarget(1234), QStringLiteral("1.2340"));
    EXPECT_EQ(mpv_options::seekTarget(7'200'001), QStringLiteral("7200.0010"));
}

TEST(MaskedTextTest, AddressesInMessagesLoseTheirPasswords)
{
    struct Case
    {
        QString message;
        QString masked;
        QStringList known = {}; // the playlist's password, when the engine was told it
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Failed to open http://panel.example:8080/live/jane/s3cret/1001.ts."),
         QStringLiteral("Failed to open http://panel.example:8080/live/jane/***/1001.ts.")},
        {QStringLiteral("Opening 'https://jane:s3cret@cdn.example/x.m3u8' for reading"),
         QStringLiteral("Opening 'https://jane:***@cdn.example/x.m3u8' for reading")},
        {QStringLiteral("get http://p.example/get.php?username=jane&password=s3cret&type=m3u and "
                        "http://p.example/movie/jane/s3cret/7.mkv"),
         QStringLiteral("get http://p.example/get.php?username=jane&password=***&type=m3u and "
                        "http://p.example/movie/jane/***/7.mkv")},
        // Nothing to hide: the text stays as it was, case and all.
        {QStringLiteral("tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused"),
         QStringLiteral("tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused")},
        {QStringLiteral("Cannot open file '/home/u/x.ts': No such file"),
         QStringLiteral("Cannot open file '/home/u/x.ts': No such file")},
        {QStringLiteral("://nothing HTTP://Panel.Example/live/a/b/c.ts"),
         QStringLiteral("://nothing http://panel.example/live/a/***/c.ts")},
        // Addresses written one after the other each lose their password.
        {QStringLiteral("http://p.example/live/jane/s3cret/1.ts,http://p.example/movie/jane/s3cret/2.mkv"),
         QStringLiteral("http://p.example/live/jane/***/1.ts,http://p.example/movie/jane/***/2.mkv")},
        {QStringLiteral("(http://p.example/jane/s3cret/101;http://q.example/x?pwd=s3cret)"),
         QStringLiteral("(http://p.example/jane/***/101;http://q.example/x?pwd=***)")},
        {QStringLiteral("http://p.example/go?next=http://p.example/live/jane/s3cret/1.ts"),
         QStringLiteral("http://p.example/go?next=http://p.example/live/jane/***/1.ts")},
        // Secrets that are not the account's password, named by their parameter.
        {QStringLiteral("HTTP error 403 for https://cdn.example/a.m3u8?access_token=t0k&auth=a1 "
                        "(https://cdn.example/b.ts?KEY=k2&n=1)"),
         QStringLiteral("HTTP error 403 for https://cdn.example/a.m3u8?access_token=***&auth=*** "
                        "(https://cdn.example/b.ts?KEY=***&n=1)")},
        // Streaming servers' own names, and secrets in path parameters.
        {QStringLiteral("HTTP error 403 Forbidden for "
                        "https://cdn.example/live/ch1/index.m3u8?token=t0k&wmsAuthSign=c2VydmVy"),
         QStringLiteral("HTTP error 403 Forbidden for "
                        "https://cdn.example/live/ch1/index.m3u8?token=***&wmsAuthSign=***")},
        {QStringLiteral("Opening 'https://cdn.example/hls/ch1.m3u8;jwt=eyJh.eyJz' and "
                        "https://cdn.example/a.ts?hdnts=exp=1~hmac=ab&pass%77ord=pw"),
         QStringLiteral("Opening 'https://cdn.example/hls/ch1.m3u8;jwt=***' and "
                        "https://cdn.example/a.ts?hdnts=***&pass%77ord=***")},
        // The playlist's password wherever an address holds it.
        {QStringLiteral(
             "Opening http://p.example/timeshift/jane/s3cret/60/7.ts and http://c.example/a.m3u8?k=s3cret"),
         QStringLiteral(
             "Opening http://p.example/timeshift/jane/***/60/7.ts and http://c.example/a.m3u8?k=***"),
         {QStringLiteral("s3cret")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(masked_text::addressesMasked(c.message, c.known), c.masked);
    }
}

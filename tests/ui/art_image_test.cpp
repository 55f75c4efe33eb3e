// The picture provider over the artwork loader: sources that carry any address safely, pictures
// decoded at the requested size, and failures that mark the address.
#include "data/image_loader.h"
#include "ui/widgets/art_image_provider.h"

#include "support/crafted_pictures.h"
#include "support/declared_png.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSemaphore>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using test_support::HttpTestServer;
using test_support::TestReply;
using test_support::waitUntil;

namespace {

TEST(ArtImageSource, AnyAddressComesBackWhole)
{
    const std::vector<QString> addresses{
        u"http://img.example.com/a.jpg"_s,
        u"http://img.example.com/logo.php?id=7&size=big#frag"_s,
        u"http://img.example.com/caf%C3%A9 dos.png"_s,
        u"http://img.example.com/ñandú/año.png"_s,
    };
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        const QString source = art_image_provider::source(address, 3);
        ASSERT_TRUE(source.startsWith(u"image://art/3/"_s));
        // What the image reader hands the provider: the source as a URL, without scheme and name.
        const QUrl url(source);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.host(), u"art"_s);
        EXPECT_FALSE(url.hasQuery());
        EXPECT_FALSE(url.hasFragment());
        const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        EXPECT_EQ(art_image_provider::addressOf(id), address);
    }
    EXPECT_EQ(art_image_provider::source(QString(), 3), QString());
    EXPECT_NE(art_image_provider::source(u"http://a/b"_s, 1), art_image_provider::source(u"http://a/b"_s, 2));
}

TEST(ArtImageSource, IdsNotMadeBySourceAreRefused)
{
    for (const char16_t *id : {u"", u"aHR0cDovL2E", u"/aHR0cDovL2E", u"x/aHR0cDovL2E", u"3/", u"3/aHR0+cDov",
                               u"3/aHR0cDovL2E=", u"3/////", u"3/_w"}) {
        SCOPED_TRACE(QString::fromUtf16(id).toStdString());
        EXPECT_EQ(art_image_provider::addressOf(QString::fromUtf16(id)), std::nullopt);
    }
}

TEST(ArtImageSource, ErrorTextMasksCredentials)
{
    EXPECT_EQ(art_image_provider::unavailableText(u"http://img.example.com/a.jpg"_s),
              u"Carátula no disponible: http://img.example.com/a.jpg"_s);
    const QString text =
        art_image_provider::unavailableText(u"http://panel.example.com:8080/live/ana/s3cr3t/77.png"_s);
    EXPECT_TRUE(text.startsWith(u"Carátula no disponible: http://panel.example.com:8080/live/ana/"_s));
    EXPECT_FALSE(text.contains(u"s3cr3t"_s));
}

TEST(ArtImageProvider, DecodesSmallerKeepingProportionsButNeverLarger)
{
    struct Case
    {
        QSize requested;
        QSize decoded;
    };
    const std::vector<Case> cases{
        {QSize(100, 150), QSize(100, 150)},
        {QSize(100, 0), QSize(100, 150)},
        {QSize(0, 300), QSize(200, 300)},
        {QSize(200, 100), QSize(200, 300)}, // covers the box: the wider share wins
        {QSize(100, 100), QSize(100, 150)},
        {QSize(800, 800), QSize(400, 600)},
        {QSize(), QSize(400, 600)},
        {QSize(-1, -1), QSize(400, 600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.requested));
        EXPECT_EQ(ArtImageProvider::decodeSize(QSize(400, 600), c.requested), c.decoded);
    }
}

class ArtImageProviderTest : public ::testing::Test
{
protected:
    ArtImageProviderTest()
    {
        QImage picture(400, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        server.route("/poster.png", TestReply::text(png, "image/png"));
        server.route("/missing.png", TestReply::withStatus(404));
        server.route("/broken.png", TestReply::text("<html>not a picture</html>", "image/png"));
    }

    struct Result
    {
        QString error;
        QSize size;
        int finishedSignals = 0;
    };

    Result load(const QString &address, QSize requested = {})
    {
        const QString id = art_image_provider::source(address, loader.generation())
                               .mid(QStringLiteral("image://art/").size());
        return loadId(id, requested);
    }

    Result loadId(const QString &id, QSize requested = {})
    {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
        Result result;
        QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { ++result.finishedSignals; });
        EXPECT_TRUE(waitUntil([&] { return result.finishedSignals > 0; }));
        result.error = response->errorString();
        if (result.error.isEmpty()) {
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            if (texture)
                result.size = texture->textureSize();
        }
        return result;
    }

    QByteArray png;
    HttpTestServer server;
    ImageLoader loader{
        ImageLoaderOptions{.connectTimeout = 2000ms, .headTimeout = 2000ms, .bodySilence = 2000ms}};
    ArtImageProvider provider{loader};
};

TEST_F(ArtImageProviderTest, PictureAtItsOwnOrTheRequestedSize)
{
    EXPECT_EQ(load(server.url(u"/poster.png"_s)).size, QSize(400, 600));
    const Result small = load(server.url(u"/poster.png"_s), QSize(125, 0));
    EXPECT_EQ(small.error, QString());
    EXPECT_EQ(small.size, QSize(125, 188));
    EXPECT_EQ(server.requestCount("/poster.png"), 2); // no disk cache attached
}

TEST_F(ArtImageProviderTest, FailuresMarkTheAddressAndAreNotTriedAgain)
{
    const QString missing = server.url(u"/missing.png"_s);
    EXPECT_EQ(load(missing).error, u"Carátula no disponible: "_s + missing);
    EXPECT_TRUE(loader.hasFailed(missing));

    // Bytes that arrive but are no picture: the decoding error, and the address marked.
    const QString broken = server.url(u"/broken.png"_s);
    const Result undecodable = load(broken);
    EXPECT_FALSE(undecodable.error.isEmpty());
    EXPECT_FALSE(undecodable.error.startsWith(u"Carátula no disponible"_s));
    EXPECT_TRUE(loader.hasFailed(broken));

    EXPECT_EQ(load(missing).error, u"Carátula no disponible: "_s + missing);
    EXPECT_EQ(load(broken).error, u"Carátula no disponible: "_s + broken);
    EXPECT_EQ(server.requestCount("/missing.png"), 1);
    EXPECT_EQ(server.requestCount("/broken.png"), 1);

    const Result refused = loadId(u"3/%%%"_s);
    EXPECT_TRUE(refused.error.startsWith(u"Carátula no disponible"_s));
    EXPECT_EQ(refused.finishedSignals, 1);
}

TEST_F(ArtImageProviderTest, CancelledRequestFinishesOnceAndLeavesTheLoadAlone)
{
    server.route("/slow.png", [this](const test_support::TestRequest &) {
        TestReply reply = TestReply::text(png, "image/png");
        reply.headDelayMs = 100;
        return reply;
    });
    const QString id = art_image_provider::source(server.url(u"/slow.png"_s), loader.generation())
                           .mid(QStringLiteral("image://art/").size());
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {}));
    int finished = 0;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { ++finished; });
    response->cancel();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/slow.png") == 1; }));
    test_support::spinFor(300ms);
    EXPECT_EQ(finished, 1);
    // The bytes still arrived for whoever asks next; the cancelled picture was not marked.
    EXPECT_FALSE(loader.hasFailed(server.url(u"/slow.png"_s)));
    response.reset();
    EXPECT_EQ(load(server.url(u"/slow.png"_s)).size, QSize(400, 600));
}

// A picture's header is believed before anything is decoded: past the pixel limit the picture is
// refused whatever size is asked for, and it then counts as missing for the rest of the run.
TEST_F(ArtImageProviderTest, PicturesDeclaringTooManyPixelsAreRefusedUndecoded)
{
    struct Case
    {
        quint32 width;
        quint32 height;
        bool refused;
    };
    const std::vector<Case> cases{
        {40000, 40000, true}, {8193, 8192, true},
        {100000, 700, true},                        // a long strip counts by its pixels too
        {8192, 8192, false},  {16384, 4096, false}, // as many pixels as the limit allows, in another shape
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const QByteArray path =
            "/declared-" + QByteArray::number(c.width) + "x" + QByteArray::number(c.height);
        server.route(path, TestReply::text(test_support::declaredPng(c.width, c.height), "image/png"));
        const QString address = server.url(QString::fromLatin1(path));
        // Asked for at a card's size, which a decoder could otherwise read the picture down to.
        const Result result = load(address, QSize(200, 300));
        EXPECT_TRUE(result.size.isEmpty()) << "the crafted data is never a whole picture";
        EXPECT_EQ(result.error.startsWith(u"Carátula demasiado grande"_s), c.refused)
            << result.error.toStdString();
        EXPECT_TRUE(loader.hasFailed(address));
    }
    // Without a requested size it is refused all the same.
    server.route("/huge-again.png", TestReply::text(test_support::declaredPng(40000, 40000), "image/png"));
    EXPECT_TRUE(load(server.url(u"/huge-again.png"_s)).error.startsWith(u"Carátula demasiado grande"_s));
}

// Containers whose own fields declare more than a decoder's first header tells, made here byte by
// byte: each is refused undecoded, whatever size it is asked for at, and counts as missing for
// the rest of the run. A decoder would make 125 MB of the 43-byte GIF and of the 122 KB ICO.
TEST_F(ArtImageProviderTest, HostilePicturesAreRefusedFromTheirContainersOwnFields)
{
    using namespace test_support;
    const QByteArray progressive = writtenPicture(QSize(64, 64), "jpeg", true);
    const QByteArray baseline = writtenPicture(QSize(64, 64), "jpeg");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QSize declared; // the largest part, as the refusal names it
    };
    const std::vector<Case> cases{
        {"a GIF's screen around a frame of one pixel", craftedGif(QSize(5600, 5600), {QRect(0, 0, 1, 1)}),
         QSize(5600, 5600)},
        {"an animated GIF whose second frame is huge",
         craftedGif(QSize(16, 16), {QRect(0, 0, 16, 16), QRect(0, 0, 5600, 5600)}), QSize(5600, 5600)},
        {"a GIF frame far outside a small screen",
         craftedGif(QSize(16, 16), {QRect(0, 0, 16, 16), QRect(60000, 60000, 1, 1)}), QSize(60001, 60001)},
        {"a GIF cut short after its screen", craftedGif(QSize(5600, 5600), {}).left(13), QSize(5600, 5600)},
        {"an ICO with a huge PNG among small entries",
         craftedIcon({{QSize(16, 16), iconBmpEntry(16, 16)},
                      {QSize(0, 0), declaredPng(5600, 5600)},
                      {QSize(32, 32), iconBmpEntry(32, 32)}}),
         QSize(5600, 5600)},
        {"an ICO entry whose own header is huge",
         craftedIcon(
             {{QSize(16, 16), iconBmpEntry(16, 16)}, {QSize(16, 16), iconBmpEntry(5600, 5600, false)}}),
         QSize(5600, 5600)},
        {"a CUR whose first entry is a whole huge PNG", craftedIcon({{QSize(0, 0), blankPng(5600, 5600)}}, 2),
         QSize(5600, 5600)},
        {"an interlaced PNG", declaredPng(5600, 5600, true), QSize(5600, 5600)},
        {"a whole palette PNG", blankPng(5600, 5600, 3), QSize(5600, 5600)},
        {"a PNG declaring 40000 x 40000", declaredPng(40000, 40000), QSize(40000, 40000)},
        {"a progressive JPEG declaring 6000 x 6000", withJpegFrameSize(progressive, QSize(6000, 6000)),
         QSize(6000, 6000)},
        {"a JPEG declaring 60000 x 60000", withJpegFrameSize(baseline, QSize(60000, 60000)),
         QSize(60000, 60000)},
        {"a BMP declaring 5000 x 5000 without its pixels", craftedBmp(5000, 5000, false), QSize(5000, 5000)},
        {"a BMP stored top down", craftedBmp(5000, -5000, false), QSize(5000, 5000)},
    };
    for (qsizetype i = 0; i < qsizetype(cases.size()); ++i) {
        const Case &c = cases[size_t(i)];
        SCOPED_TRACE(c.what);
        const QString expected =
            u"Carátula demasiado grande (%1 × %2 px)"_s.arg(c.declared.width()).arg(c.declared.height());
        const QByteArray path = "/hostile-" + QByteArray::number(i);
        server.route(path, TestReply::text(c.bytes, "image/png"));
        const QString address = server.url(QString::fromLatin1(path));
        // Asked for at a channel card's size, which a decoder could otherwise read it down to.
        const Result result = load(address, QSize(200, 121));
        EXPECT_EQ(result.error, expected);
        EXPECT_TRUE(result.size.isEmpty());
        EXPECT_TRUE(loader.hasFailed(address));
        const ArtImageProvider::Decoded unsized = ArtImageProvider::decode(c.bytes, QSize());
        EXPECT_TRUE(unsized.image.isNull());
        EXPECT_EQ(unsized.error, expected);
    }
}

// Pictures of every format the program reads, in their ordinary shapes, still arrive at the size
// asked for, or at their own size within the most a decoded picture keeps.
TEST(ArtImageDecode, OrdinaryPicturesLoadAtTheSizeAskedFor)
{
    using namespace test_support;
    const QByteArray bmpEntries = craftedIcon({{QSize(48, 48), iconBmpEntry(48, 48)},
                                               {QSize(32, 32), iconBmpEntry(32, 32)},
                                               {QSize(16, 16), iconBmpEntry(16, 16)}});
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QSize requested;
        QSize decoded;
    };
    const std::vector<Case> cases{
        {"a poster", writtenPicture(QSize(400, 600), "png"), QSize(100, 150), QSize(100, 150)},
        {"a palette PNG", blankPng(300, 300, 3), QSize(100, 100), QSize(100, 100)},
        {"a 16-bit grey PNG", blankPng(200, 100, 0, 16), QSize(50, 0), QSize(50, 25)},
        {"an interlaced PNG", blankPng(400, 600, 6, 8, true), QSize(100, 150), QSize(100, 150)},
        {"a JPEG", writtenPicture(QSize(400, 600), "jpeg"), QSize(100, 150), QSize(100, 150)},
        {"a progressive JPEG", writtenPicture(QSize(400, 600), "jpeg", true), QSize(100, 0), QSize(100, 150)},
        {"a GIF logo", craftedGif(QSize(64, 64), {QRect(0, 0, 64, 64)}), QSize(32, 32), QSize(32, 32)},
        {"a GIF's screen around a small frame", craftedGif(QSize(64, 32), {QRect(0, 0, 1, 1)}), QSize(),
         QSize(64, 32)},
        {"an animated GIF", craftedGif(QSize(64, 64), {QRect(0, 0, 64, 64), QRect(8, 8, 32, 32)}),
         QSize(16, 16), QSize(16, 16)},
        {"an ICO of BMP entries", bmpEntries, QSize(24, 24), QSize(24, 24)},
        {"an ICO of a 256-pixel PNG", craftedIcon({{QSize(0, 0), blankPng(256, 256)}}), QSize(64, 64),
         QSize(64, 64)},
        {"a BMP", craftedBmp(300, 200, true), QSize(150, 0), QSize(150, 100)},
        {"a BMP stored top down", craftedBmp(300, -200, true), QSize(), QSize(300, 200)},
        // Asked for at no size, a large picture keeps at most a 4K screen's pixels.
        {"a large PNG at no size", blankPng(4000, 2500, 2), QSize(), QSize(3642, 2276)},
        {"a large GIF at no size", craftedGif(QSize(4000, 2500), {QRect(0, 0, 1, 1)}), QSize(),
         QSize(3642, 2276)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ArtImageProvider::Decoded decoded = ArtImageProvider::decode(c.bytes, c.requested);
        EXPECT_EQ(decoded.error, QString());
        EXPECT_EQ(decoded.image.size(), c.decoded);
    }
    EXPECT_LE(qint64(3642) * 2276, ArtImageProvider::kMaxDecodedPixels);
}

// Bytes that are no picture of a format the program reads, or whose header is cut short, are
// refused as such, before any decoder guesses at them.
TEST(ArtImageDecode, UnknownOrCutHeadersAreRefused)
{
    using namespace test_support;
    const QByteArray png = writtenPicture(QSize(40, 40), "png");
    const QByteArray jpeg = writtenPicture(QSize(40, 40), "jpeg");
    for (const QByteArray &bytes :
         {QByteArray("<html>not a picture</html>"), QByteArray(), png.left(20), jpeg.left(3),
          QByteArray("GIF89a"), QByteArray("BM\x00\x00"),
          craftedIcon({{QSize(16, 16), iconBmpEntry(16, 16)}}).left(12),
          QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\0'), QByteArray("RIFF\x00\x00\x00\x00WEBPVP8 ")}) {
        SCOPED_TRACE(bytes.left(16).toHex().toStdString());
        const ArtImageProvider::Decoded decoded = ArtImageProvider::decode(bytes, QSize(100, 100));
        EXPECT_TRUE(decoded.image.isNull());
        EXPECT_EQ(decoded.error, u"Formato de imagen desconocido"_s);
    }
}

// Pictures are decoded on workers of their own: with every thread of the shared pool busy (a
// catalogue being read, the user's data being saved), a poster still arrives.
TEST_F(ArtImageProviderTest, PicturesDoNotWaitForTheSharedPool)
{
    QThreadPool *shared = QThreadPool::globalInstance();
    QSemaphore started;
    QSemaphore release;
    const int threads = shared->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        shared->start([&] {
            started.release();
            release.acquire();
        });
    }
    ASSERT_TRUE(started.tryAcquire(threads, 10000));

    const QString id = art_image_provider::source(server.url(u"/poster.png"_s), loader.generation())
                           .mid(QStringLiteral("image://art/").size());
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(100, 150)));
    bool finished = false;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
    const bool arrived = waitUntil([&] { return finished; }, 5s);
    release.release(threads);
    shared->waitForDone();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(response->errorString(), QString());
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->textureSize(), QSize(100, 150));
}

} // namespace

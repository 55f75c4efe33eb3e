/*
 * Serves generated artwork over a loopback HTTP test server. The constructor installs a handler
 * that matches "/art/<folder>/<key>.<ext>" against the shape table, paints the picture for that
 * kind and replies with the encoded bytes and their content type. address builds these same paths,
 * so folderOf and the extensions in kShapes have to agree for both building and matching. The key
 * picks the colours through an MD5 digest, so one key always gives one palette, while the title
 * query changes only the text drawn. Each answered picture increments an atomic counter that other
 * threads read.
 */
#include "picture_server.h"

#include "support/http_test_server.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

namespace screenshots {

namespace {

using test_support::TestReply;
using test_support::TestRequest;

// Every picture path starts with this prefix; the handler answers any other path with 404 before
// it looks at the shape table.
constexpr QByteArrayView kPrefix = "/art/";

// Fixed facts about one kind of picture: its pixel size, the Qt format name used to encode it, the
// extension its path ends with, and the Content-Type sent with it.
struct Shape
{
    PictureServer::Kind kind;
    QSize size;
    const char *format;
    const char *extension;
    const char *contentType;
};

// One row per kind. Both the handler's loop and shapeOf search this table, so a kind without a row
// would fall back to the poster row in shapeOf and would never match in the handler.
constexpr Shape kShapes[] = {
    {PictureServer::Kind::poster, {500, 750}, "JPEG", "jpg", "image/jpeg"},
    {PictureServer::Kind::logo, {512, 288}, "PNG", "png", "image/png"},
    {PictureServer::Kind::backdrop, {1280, 720}, "JPEG", "jpg", "image/jpeg"},
};

// The path segment for a kind; address writes it and the handler compares the first segment of the
// path against it.
const char *folderOf(PictureServer::Kind kind)
{
    switch (kind) {
    case PictureServer::Kind::poster:
        return "poster";
    case PictureServer::Kind::logo:
        return "logo";
    case PictureServer::Kind::backdrop:
        return "backdrop";
    }
    // Reached only for a value outside the enum.
    return "poster";
}

const Shape &shapeOf(PictureServer::Kind kind)
{
    for (const Shape &shape : kShapes) {
        if (shape.kind == kind)
            return shape;
    }
    // Fallback for a kind that has no row in kShapes.
    return kShapes[0];
}

// Two hues from the key, far enough apart to make a visible gradient; the same key always gives
// the same colours.
std::pair<int, int> huesOf(const QString &key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
    // Worked example: digest bytes 0x01 0x2C give 300, so the first hue is 300; a third byte of
    // 100 adds 100 % 60 = 40, so the second hue is (300 + 35 + 40) % 360 = 15. The two hues are
    // always 35 to 94 degrees apart around the wheel.
    const int first = (quint8(digest[0]) << 8 | quint8(digest[1])) % 360;
    const int second = (first + 35 + quint8(digest[2]) % 60) % 360;
    return {first, second};
}

// Draws the title in white inside `box`, at the largest size from `largest` down that fits.
void drawTitle(QPainter &painter, const QRect &box, const QString &title, int largest, int flags)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    const int wrapping = flags | Qt::TextWordWrap;
    // Steps down 2 px at a time. If nothing fits, the font keeps the last size set, which is 12 px
    // for the even starting sizes used here, and the title is drawn at that size anyway.
    for (int size = largest; size >= 12; size -= 2) {
        font.setPixelSize(size);
        // Measured with the same flags, word wrap included, so the height counts every wrapped
        // line inside the box's width.
        const QRect needed = QFontMetrics(font).boundingRect(box, wrapping, title);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
    }
    painter.setFont(font);
    // A translucent black copy offset by 2 px is drawn first, so it sits under the white text as a
    // shadow.
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawText(box.translated(2, 2), wrapping, title);
    painter.setPen(Qt::white);
    painter.drawText(box, wrapping, title);
}

// A vertical gradient from a light tint of the first hue to a dark shade of the second, two soft
// circles, and the title at the bottom left of a box from x 36 to 464 and y 360 to 710.
QImage poster(const QString &key, const QString &title)
{
    const auto [hue, other] = huesOf(key);
    // RGB32 has no alpha channel, and the gradient fill then covers every pixel.
    QImage image(shapeOf(PictureServer::Kind::poster).size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0, QColor::fromHsv(hue, 150, 225));
    fill.setColorAt(1, QColor::fromHsv(other, 210, 70));
    painter.fillRect(image.rect(), fill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 38));
    painter.drawEllipse(QPointF(image.width() * 0.76, image.height() * 0.28), 250, 250);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QPointF(image.width() * 0.1, image.height() * 0.55), 160, 160);
    drawTitle(painter, QRect(36, 360, image.width() - 72, image.height() - 400), title, 56,
              Qt::AlignLeft | Qt::AlignBottom);
    painter.end();
    return image;
}

// Only the rounded plate is painted. The 28 px border around it keeps the transparency that the
// PNG encoding preserves, giving a 456×232 plate in a 512×288 image.
QImage logo(const QString &key, const QString &title)
{
    const auto [hue, other] = huesOf(key);
    QImage image(shapeOf(PictureServer::Kind::logo).size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialised, so the image is cleared to transparent before
    // painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(image.rect()).adjusted(28, 28, -28, -28);
    QLinearGradient fill(plate.topLeft(), plate.bottomRight());
    fill.setColorAt(0, QColor::fromHsv(hue, 190, 215));
    fill.setColorAt(1, QColor::fromHsv(other, 200, 150));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(plate, 30, 30);
    drawTitle(painter, plate.adjusted(24, 16, -24, -16).toRect(), title, 64, Qt::AlignCenter);
    painter.end();
    return image;
}

// A diagonal gradient from a dark shade of the second hue to a light tint of the first, and the
// title in a 640×200 box whose top is at y 460 and whose left edge is at x 64.
QImage backdrop(const QString &key, const QString &title)
{
    const auto [hue, other] = huesOf(key);
    QImage image(shapeOf(PictureServer::Kind::backdrop).size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, image.width(), image.height());
    fill.setColorAt(0, QColor::fromHsv(other, 200, 90));
    fill.setColorAt(0.6, QColor::fromHsv(hue, 160, 200));
    fill.setColorAt(1, QColor::fromHsv(hue, 120, 240));
    painter.fillRect(image.rect(), fill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 36));
    painter.drawEllipse(QPointF(image.width() * 0.72, image.height() * 0.38), 330, 330);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QPointF(image.width() * 0.92, image.height() * 0.85), 220, 220);
    drawTitle(painter, QRect(64, image.height() - 260, image.width() / 2, 200), title, 72,
              Qt::AlignLeft | Qt::AlignBottom);
    painter.end();
    return image;
}

} // namespace

PictureServer::PictureServer(test_support::HttpTestServer &server)
    : m_server(server)
{
    // Handlers run on the server's thread: the pictures are painted there, on images only.
    m_server.setHandler([this](const TestRequest &request) {
        // The path arrives as raw bytes, for example "/art/logo/news-1.png".
        if (!request.path.startsWith(kPrefix))
            return TestReply::withStatus(404, "not found");
        // "/art/logo/news-1.png" splits into "logo" and "news-1.png". A path with more or fewer
        // segments fails the size check for every shape and gets 404.
        const QList<QByteArray> parts = request.path.mid(kPrefix.size()).split('/');
        for (const Shape &shape : kShapes) {
            if (parts.size() != 2 || parts[0] != folderOf(shape.kind) ||
                !parts[1].endsWith(QByteArray(".") + shape.extension))
                continue;
            // Drops the extension and its dot, so "news-1.png" gives the key "news-1". The key is
            // read as Latin-1 from the path as it stands, with no percent-decoding.
            const QString key =
                QString::fromLatin1(parts[1].chopped(qsizetype(qstrlen(shape.extension)) + 1));
            // Without a title query, the key is written on the picture.
            const QString title = request.queryValue(QStringLiteral("title")).value_or(key);
            TestReply reply;
            reply.body = draw(shape.kind, key, title);
            reply.headers.append({QByteArray("Content-Type"), QByteArray(shape.contentType)});
            // Counts only answered pictures, not 404 replies. The counter is atomic because the
            // handler runs on the server's thread while served() is read elsewhere.
            ++m_served;
            return reply;
        }
        return TestReply::withStatus(404, "not found");
    });
}

// Builds exactly the path the handler parses. The key goes in as it is, and the title is
// percent-encoded so spaces and accents survive the query and are read back through queryValue.
QString PictureServer::address(Kind kind, const QString &key, const QString &title) const
{
    const Shape &shape = shapeOf(kind);
    return m_server.url(QStringLiteral("/art/") + QLatin1StringView(folderOf(kind)) + u'/' + key + u'.' +
                        QLatin1StringView(shape.extension) + QStringLiteral("?title=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(title)));
}

// Static, so it can encode a picture without a server. The encoding depends only on kind, key and
// title.
QByteArray PictureServer::draw(Kind kind, const QString &key, const QString &title)
{
    QImage image;
    switch (kind) {
    case Kind::poster:
        image = poster(key, title);
        break;
    case Kind::logo:
        image = logo(key, title);
        break;
    case Kind::backdrop:
        image = backdrop(key, title);
        break;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format name comes from the shape table and matches the Content-Type the handler sends;
    // quality 88 is passed to that encoder.
    image.save(&buffer, shapeOf(kind).format, 88);
    return bytes;
}

} // namespace screenshots

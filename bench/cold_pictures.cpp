// Channel logos through the program's picture provider in a process of its own, started by
// palimor-process-bench: the artwork loader reads them from its disk cache and the provider decodes
// them at a channel card's size, as a Live TV page asks for them, all at once. It prints its
// figures on one line and ends without freeing what it made (the decoded logos stay held, as the
// page holds them).
//
//   palimor-cold-pictures prepare <folder> hostile|ordinary <count>
//       a data folder whose artwork cache holds <count> logos of the set (made here, outside the
//       measured process)
//   palimor-cold-pictures load <folder> <count>
//       the logos of the folder loaded through the provider
//
// The hostile set claims more than it holds, in turn: a 43-byte GIF whose screen is 5600 × 5600,
// the same at 4096 × 4096 (the most a picture held whole may take), a later frame of 5600 × 5600,
// a GIF cut after its screen, a 122 KB ICO around a 5600 × 5600 PNG, an interlaced PNG and a
// palette PNG just within the limit, a PNG declaring 40000 × 40000, a progressive JPEG declaring
// 4000 × 4000 and a BMP declaring 4096 × 4096 without its pixels. The ordinary set holds logos of
// the usual formats and sizes.
#include "cold_support.h"

#include "data/image_loader.h"
#include "ui/widgets/art_image_provider.h"

#include "support/crafted_pictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickImageResponse>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace test_support;

// What a channel card of the Live TV grid asks for: 155 wide, its poster 0.606 as high.
const QSize kCardSize(155, 94);

QString address(int i)
{
    return QStringLiteral("http://logos.invalid/channel/%1.png").arg(i);
}

QList<QByteArray> hostileSet()
{
    return {
        craftedGif(QSize(5600, 5600), {QRect(0, 0, 1, 1)}),
        craftedGif(QSize(4096, 4096), {QRect(0, 0, 1, 1)}),
        craftedGif(QSize(16, 16), {QRect(0, 0, 16, 16), QRect(0, 0, 5600, 5600)}),
        craftedGif(QSize(5600, 5600), {}).left(13),
        craftedIcon({{QSize(0, 0), blankPng(5600, 5600)}, {QSize(16, 16), iconBmpEntry(16, 16)}}),
        blankPng(2896, 2896, 6, 8, true),
        blankPng(2896, 2896, 3),
        declaredPng(40000, 40000),
        withJpegFrameSize(writtenPicture(QSize(64, 64), "jpeg", true), QSize(4000, 4000)),
        craftedBmp(4096, 4096, false),
    };
}

QByteArray logo(QSize size, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(image.rect().adjusted(8, 8, -8, -8));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QList<QByteArray> ordinarySet()
{
    return {
        logo(QSize(400, 400), "PNG"),
        logo(QSize(512, 288), "PNG"),
        logo(QSize(640, 360), "JPEG"),
        writtenPicture(QSize(300, 300), "jpeg", true),
        craftedGif(QSize(200, 200), {QRect(0, 0, 200, 200)}),
        craftedIcon({{QSize(0, 0), logo(QSize(256, 256), "PNG")}, {QSize(48, 48), iconBmpEntry(48, 48)}}),
        logo(QSize(220, 132), "BMP"),
    };
}

int prepare(const QString &folder, const QString &set, int count)
{
    const QList<QByteArray> pictures = set == u"hostile" ? hostileSet() : ordinarySet();
    ImageLoader loader;
    loader.attach(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(loader.filePath(address(i)));
        const QByteArray &bytes = pictures[i % pictures.size()];
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}

int load(const QString &folder, int count)
{
    ImageLoader loader;
    loader.attach(folder);
    ArtImageProvider provider(loader);
    QElapsedTimer t;
    t.start();
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    int finished = 0;
    for (int i = 0; i < count; ++i) {
        const QString id = art_image_provider::source(address(i), loader.generation())
                               .mid(QStringLiteral("image://art/").size());
        responses.emplace_back(provider.requestImageResponse(id, kCardSize));
        QObject::connect(responses.back().get(), &QQuickImageResponse::finished, [&] { ++finished; });
    }
    while (finished < count && t.elapsed() < 300'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (finished < count) {
        std::fprintf(stderr, "%d of %d logos arrived\n", finished, count);
        return 1;
    }
    const double ms = cold_support::msSince(t);
    int decoded = 0;
    for (const auto &response : responses)
        decoded += response->errorString().isEmpty() ? 1 : 0;
    cold_support::finish("logos=" + std::to_string(count) + " decoded=" + std::to_string(decoded) +
                         " refused=" + std::to_string(count - decoded) + " load_ms=" + std::to_string(ms));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    bool number = false;
    if (mode == u"prepare" && args.size() == 4) {
        const int count = args[3].toInt(&number);
        if (number && (args[2] == u"hostile" || args[2] == u"ordinary"))
            return prepare(args[1], args[2], count);
    }
    if (mode == u"load" && args.size() == 3) {
        const int count = args[2].toInt(&number);
        if (number)
            return load(args[1], count);
    }
    std::fprintf(stderr, "usage: palimor-cold-pictures prepare <folder> hostile|ordinary <count> | "
                         "load <folder> <count>\n");
    return 2;
}

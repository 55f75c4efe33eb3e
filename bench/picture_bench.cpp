// Decoding artwork for the screens: a poster read down to a card's size, and a picture whose header
// declares 40000 × 40000 pixels, which is refused from its header.
#include "bench_support.h"

#include "ui/widgets/art_image_provider.h"

#include "support/declared_png.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QByteArray posterPng()
{
    QImage image(1000, 1500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1000, 1500);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::darkYellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 1000 × 1500 poster for a 200 × 300 card.
void BM_DecodePosterAtCardSize(benchmark::State &state)
{
    bench_support::app();
    const QByteArray png = posterPng();
    for (auto _ : state) {
        const ArtImageProvider::Decoded decoded = ArtImageProvider::decode(png, QSize(200, 300));
        if (decoded.image.size() != QSize(200, 300))
            state.SkipWithError("the poster was not decoded");
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
}

// Decoded down to a card's size, this picture cost 22.6 s of processor before it was refused.
void BM_RefuseDeclaredHugePicture(benchmark::State &state)
{
    bench_support::app();
    const QByteArray png = test_support::declaredPng(40000, 40000);
    for (auto _ : state) {
        const ArtImageProvider::Decoded decoded = ArtImageProvider::decode(png, QSize(200, 300));
        if (!decoded.image.isNull())
            state.SkipWithError("the picture was not refused");
        benchmark::DoNotOptimize(decoded.error.size());
    }
}

} // namespace

BENCHMARK(BM_DecodePosterAtCardSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseDeclaredHugePicture)->Unit(benchmark::kMicrosecond);

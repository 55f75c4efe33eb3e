#include "core/util/picture_extent.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace picture_extent {

namespace {

constexpr qint64 kMost = std::numeric_limits<qint64>::max();

qint64 product(qint64 a, qint64 b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > kMost / b ? kMost : a * b;
}

qint64 pixels(QSize size)
{
    return product(size.width(), size.height());
}

QSize larger(QSize a, QSize b)
{
    return pixels(b) > pixels(a) ? b : a;
}

// A field's value as a side of a QSize: values past what an int holds stay past every limit.
int side(qint64 value)
{
    return int(std::clamp<qint64>(value < 0 ? -value : value, 0, std::numeric_limits<int>::max()));
}

// Fixed-width fields of the bytes; callers check with has() first.
class Fields
{
public:
    explicit Fields(QByteArrayView bytes)
        : m_bytes(bytes)
    {}

    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at <= m_bytes.size() - count; }
    bool startsWith(qint64 at, QByteArrayView prefix) const
    {
        return has(at, prefix.size()) && m_bytes.sliced(at, prefix.size()) == prefix;
    }
    quint8 u8(qint64 at) const { return quint8(m_bytes[at]); }
    quint16 le16(qint64 at) const { return qFromLittleEndian<quint16>(m_bytes.data() + at); }
    quint32 le32(qint64 at) const { return qFromLittleEndian<quint32>(m_bytes.data() + at); }
    quint16 be16(qint64 at) const { return qFromBigEndian<quint16>(m_bytes.data() + at); }
    quint32 be32(qint64 at) const { return qFromBigEndian<quint32>(m_bytes.data() + at); }

private:
    QByteArrayView m_bytes;
};

constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A PNG starting at `at`. Qt reads a non-interlaced 8-bit colour PNG (grey with alpha, RGB, RGBA)
// down row by row to the size asked for; every other kind it decodes whole first, at up to 8 bytes
// a pixel (16 with 16-bit samples) while it converts. `mayReadScaled` is false where the PNG is
// decoded by another reader (inside an ICO), which reads it whole.
std::optional<Extent> png(const Fields &f, qint64 at, bool mayReadScaled)
{
    const qint64 header = at + 8;
    if (!f.startsWith(at, kPngSignature) || !f.has(header, 8 + 13) || f.be32(header) != 13 ||
        !f.startsWith(header + 4, "IHDR"))
        return std::nullopt;
    const qint64 fields = header + 8;
    const QSize size(side(f.be32(fields)), side(f.be32(fields + 4)));
    const quint8 depth = f.u8(fields + 8);
    const quint8 colourType = f.u8(fields + 9);
    const quint8 interlace = f.u8(fields + 12);
    Extent e;
    e.format = Format::png;
    e.size = size;
    e.largest = size;
    const bool rowByRow = mayReadScaled && interlace == 0 && depth == 8 &&
                          (colourType == 2 || colourType == 4 || colourType == 6);
    e.wholeBytes = rowByRow ? 0 : product(pixels(size), depth == 16 ? 16 : 8);
    e.readsScaled = mayReadScaled;
    return e;
}

bool isStartOfFrame(quint8 marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A JPEG: the frame header gives the size. One scan of every component in a sequential frame is
// decoded down to the size asked for as it goes; a frame of several scans (progressive, or
// sequential with a scan per component), lossless or hierarchical keeps the coefficients of the
// whole picture, two bytes each, every component at its own sampling.
std::optional<Extent> jpeg(const Fields &f)
{
    if (!f.startsWith(0, "\xFF\xD8"))
        return std::nullopt;
    struct Component
    {
        int h;
        int v;
    };
    std::optional<quint8> frameMarker;
    int width = 0;
    int height = 0;
    QList<Component> components;
    std::optional<int> firstScanComponents;
    qint64 at = 2;
    while (f.has(at, 1) && f.u8(at) == 0xFF) {
        while (f.has(at, 1) && f.u8(at) == 0xFF)
            ++at;
        if (!f.has(at, 1))
            break;
        const quint8 marker = f.u8(at++);
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9 || !f.has(at, 2))
            break;
        const qint64 length = f.be16(at);
        if (length < 2)
            break;
        const qint64 segment = at + 2;
        if (isStartOfFrame(marker) && !frameMarker) {
            if (!f.has(segment, 6))
                break;
            frameMarker = marker;
            height = f.be16(segment + 1);
            width = f.be16(segment + 3);
            const int count = f.u8(segment + 5);
            for (int i = 0; i < count && f.has(segment + 6 + 3 * i, 3); ++i) {
                const quint8 sampling = f.u8(segment + 6 + 3 * i + 1);
                components.append({std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
            }
        } else if (marker == 0xDA) {
            if (f.has(segment, 1))
                firstScanComponents = f.u8(segment);
            break; // the decoder's header ends at the first scan
        }
        at = segment + length - 2;
    }
    if (!frameMarker)
        return std::nullopt;

    Extent e;
    e.format = Format::jpeg;
    e.size = QSize(width, height);
    e.largest = e.size;
    e.readsScaled = true;
    const bool sequential = *frameMarker == 0xC0 || *frameMarker == 0xC1 || *frameMarker == 0xC9;
    if (sequential && (!firstScanComponents || *firstScanComponents >= components.size()))
        return e;
    int hMax = 1;
    int vMax = 1;
    for (const Component &c : components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    const auto blocks = [](qint64 samples, int factor, int most) {
        const qint64 componentSamples = (samples * factor + most - 1) / most;
        const qint64 count = (componentSamples + 7) / 8;
        return (count + factor - 1) / factor * factor;
    };
    qint64 bytes = 0;
    for (const Component &c : components)
        bytes += blocks(width, c.h, hMax) * blocks(height, c.v, vMax) * 64 * 2;
    e.wholeBytes = bytes;
    return e;
}

// Skips the data sub-blocks starting at `at`; the position after their terminator.
qint64 afterSubBlocks(const Fields &f, qint64 at)
{
    while (f.has(at, 1)) {
        const int length = f.u8(at);
        at += 1 + length;
        if (length == 0)
            break;
    }
    return at;
}

qint64 afterColourTable(qint64 at, quint8 flags)
{
    return (flags & 0x80) ? at + (qint64(3) << ((flags & 0x07) + 1)) : at;
}

// A GIF is decoded onto its logical screen (the first frame's extent when the screen is empty),
// whole, at 4 bytes a pixel; every frame counts, wherever it lies.
std::optional<Extent> gif(const Fields &f)
{
    if (!(f.startsWith(0, "GIF87a") || f.startsWith(0, "GIF89a")) || !f.has(6, 7))
        return std::nullopt;
    const QSize screen(f.le16(6), f.le16(8));
    QSize largest = screen;
    std::optional<QSize> firstFrame;
    qint64 at = afterColourTable(13, f.u8(10));
    while (f.has(at, 1)) {
        const quint8 block = f.u8(at);
        if (block == 0x21) {
            at = afterSubBlocks(f, at + 2);
        } else if (block == 0x2C) {
            if (!f.has(at, 10))
                break;
            const QSize extent(f.le16(at + 1) + f.le16(at + 5), f.le16(at + 3) + f.le16(at + 7));
            if (!firstFrame)
                firstFrame = extent;
            largest = larger(largest, extent);
            at = afterSubBlocks(f, afterColourTable(at + 10, f.u8(at + 9)) + 1);
        } else {
            break; // the trailer, or bytes no decoder reads on from
        }
    }
    Extent e;
    e.format = Format::gif;
    e.size = screen.isEmpty() && firstFrame ? *firstFrame : screen;
    e.largest = larger(largest, e.size);
    e.wholeBytes = product(pixels(e.largest), 4);
    return e;
}

// A BMP is decoded whole at 4 bytes a pixel; a negative height is a picture stored top down.
std::optional<Extent> bmp(const Fields &f)
{
    if (!f.startsWith(0, "BM") || !f.has(14, 4))
        return std::nullopt;
    const quint32 headerSize = f.le32(14);
    QSize size;
    if (headerSize == 12 && f.has(18, 4))
        size = QSize(f.le16(18), f.le16(20));
    else if (headerSize >= 16 && f.has(18, 8))
        size = QSize(side(qint32(f.le32(18))), side(qint32(f.le32(22))));
    else
        return std::nullopt;
    Extent e;
    e.format = Format::bmp;
    e.size = size;
    e.largest = size;
    e.wholeBytes = product(pixels(size), 4);
    return e;
}

// An ICO or CUR: a directory of entries, each a PNG or a BMP without its file header. The decoder
// reads a BMP entry at the directory's size and a PNG entry at the PNG's own, whole; an entry
// counts at the larger of what its directory line and its own header declare.
std::optional<Extent> icon(const Fields &f)
{
    if (!f.has(0, 6) || f.le16(0) != 0 || (f.le16(2) != 1 && f.le16(2) != 2))
        return std::nullopt;
    const int count = f.le16(4);
    if (count == 0 || !f.has(6, qint64(16) * count))
        return std::nullopt;
    Extent e;
    e.format = f.le16(2) == 1 ? Format::ico : Format::cur;
    for (int i = 0; i < count; ++i) {
        const qint64 line = 6 + qint64(16) * i;
        const QSize listed(f.u8(line) == 0 ? 256 : f.u8(line), f.u8(line + 1) == 0 ? 256 : f.u8(line + 1));
        const qint64 offset = f.le32(line + 12);
        QSize decoded = listed;
        QSize declared = listed;
        qint64 whole = product(pixels(listed), 4);
        if (const std::optional<Extent> inner = png(f, offset, false)) {
            decoded = inner->size;
            declared = QSize(std::max(listed.width(), inner->size.width()),
                             std::max(listed.height(), inner->size.height()));
            whole = std::max(whole, inner->wholeBytes);
        } else if (f.has(offset, 12)) {
            // The height of a BMP entry counts its transparency mask too.
            declared = QSize(std::max(listed.width(), side(qint32(f.le32(offset + 4)))),
                             std::max(listed.height(), side(qint32(f.le32(offset + 8))) / 2));
        }
        whole = std::max(whole, product(pixels(declared), 4));
        if (i == 0)
            e.size = decoded;
        e.largest = larger(e.largest, declared);
        e.wholeBytes = std::max(e.wholeBytes, whole);
    }
    return e;
}

} // namespace

std::optional<Extent> read(QByteArrayView bytes)
{
    const Fields f(bytes);
    if (f.startsWith(0, kPngSignature))
        return png(f, 0, true);
    if (f.startsWith(0, "\xFF\xD8"))
        return jpeg(f);
    if (f.startsWith(0, "GIF8"))
        return gif(f);
    if (f.startsWith(0, "BM"))
        return bmp(f);
    return icon(f);
}

QByteArray formatName(Format format)
{
    switch (format) {
    case Format::png:
        return QByteArrayLiteral("png");
    case Format::jpeg:
        return QByteArrayLiteral("jpeg");
    case Format::gif:
        return QByteArrayLiteral("gif");
    case Format::bmp:
        return QByteArrayLiteral("bmp");
    case Format::ico:
        return QByteArrayLiteral("ico");
    case Format::cur:
        return QByteArrayLiteral("cur");
    }
    return {};
}

} // namespace picture_extent

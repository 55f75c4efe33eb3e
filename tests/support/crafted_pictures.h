#pragma once

// Pictures made byte by byte, as a hostile server sends them: containers whose size fields say
// more than a decoder's first header tells (a GIF's screen, a later frame, an ICO entry), and
// ordinary pictures of each format to set beside them.

#include "support/declared_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QRect>
#include <QSize>
#include <QtEndian>

namespace test_support {

inline QByteArray le16(quint16 v)
{
    QByteArray out(2, Qt::Uninitialized);
    qToLittleEndian(v, out.data());
    return out;
}

inline QByteArray le32(quint32 v)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(v, out.data());
    return out;
}

// A PNG of `width` × `height` blank pixels whose data is all there (a blank picture compresses to
// almost nothing: 5600 × 5600 RGBA pixels fit in 122 KB). Colour types: 0 grey, 2 RGB, 3 palette,
// 4 grey with alpha, 6 RGBA.
inline QByteArray blankPng(quint32 width, quint32 height, int colourType = 6, int depth = 8,
                           bool interlaced = false)
{
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const auto rowBytes = [&](qint64 pixels) { return 1 + (pixels * channels * depth + 7) / 8; };
    qint64 size = 0;
    if (!interlaced) {
        size = rowBytes(width) * height;
    } else {
        // The seven passes of Adam7: start and step across, start and step down.
        const int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                  {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
        for (const auto &p : passes) {
            const qint64 columns = width > quint32(p[0]) ? (width - p[0] + p[1] - 1) / p[1] : 0;
            const qint64 rows = height > quint32(p[2]) ? (height - p[2] + p[3] - 1) / p[3] : 0;
            if (columns > 0 && rows > 0)
                size += rowBytes(columns) * rows;
        }
    }
    QByteArray header = pngBe32(width) + pngBe32(height) + QByteArray(5, '\0');
    header[8] = char(depth);
    header[9] = char(colourType);
    header[12] = char(interlaced ? 1 : 0);
    QByteArray chunks = pngChunk("IHDR", header);
    if (colourType == 3)
        chunks += pngChunk("PLTE", QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    chunks += pngChunk("IDAT", qCompress(QByteArray(size, '\0'), 9).mid(4));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunks + pngChunk("IEND", QByteArray());
}

// A GIF with a logical screen of `screen` and a frame of one pixel's data at each of `frames`.
inline QByteArray craftedGif(QSize screen, const QList<QRect> &frames)
{
    // A global colour table of two colours.
    QByteArray out = "GIF89a" + le16(screen.width()) + le16(screen.height()) + QByteArray("\x80\x00\x00", 3) +
                     QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    for (const QRect &frame : frames) {
        out += QByteArray("\x21\xf9\x04\x00\x00\x00\x00\x00", 8);
        out += '\x2c' + le16(frame.x()) + le16(frame.y()) + le16(frame.width()) + le16(frame.height()) + '\0';
        // LZW minimum code size 2, one data block: clear, colour 0, end.
        out += QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    return out + '\x3b';
}

// The information header of a BMP entry in an ICO: its height counts the transparency mask too.
inline QByteArray iconBmpEntry(qint32 width, qint32 height, bool withPixels = true)
{
    QByteArray out = le32(40) + le32(quint32(width)) + le32(quint32(height * 2)) + le16(1) + le16(32) +
                     QByteArray(24, '\0');
    if (withPixels) {
        const qint64 mask = qint64((width + 31) / 32) * 4 * height;
        out += QByteArray(qint64(width) * height * 4 + mask, '\0');
    }
    return out;
}

struct IconEntry
{
    // The directory's line: 256 is written as 0.
    QSize listed;
    QByteArray data;
};

inline QByteArray craftedIcon(const QList<IconEntry> &entries, quint16 type = 1)
{
    QByteArray directory = le16(0) + le16(type) + le16(quint16(entries.size()));
    QByteArray body;
    const quint32 first = quint32(6 + 16 * entries.size());
    for (const IconEntry &e : entries) {
        directory += char(e.listed.width() & 0xff);
        directory += char(e.listed.height() & 0xff);
        directory += QByteArray("\x00\x00", 2) + le16(1) + le16(32) + le32(quint32(e.data.size())) +
                     le32(first + quint32(body.size()));
        body += e.data;
    }
    return directory + body;
}

// A BMP whose header declares `width` × `height` pixels; with `withPixels` false it holds none.
inline QByteArray craftedBmp(qint32 width, qint32 height, bool withPixels)
{
    const qint64 pixels = withPixels ? qint64(width) * std::abs(height) * 4 : 0;
    const QByteArray info =
        le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(32) + QByteArray(24, '\0');
    return "BM" + le32(quint32(14 + 40 + pixels)) + le32(0) + le32(14 + 40) + info + QByteArray(pixels, '\0');
}

// A picture of `size` written by Qt in `format`, a JPEG progressive when asked.
inline QByteArray writtenPicture(QSize size, const char *format, bool progressive = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The JPEG with the size in its frame header replaced: what the scans hold no longer matches it.
inline QByteArray withJpegFrameSize(QByteArray jpeg, QSize size)
{
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian(quint16(size.height()), jpeg.data() + at + 5);
            qToBigEndian(quint16(size.width()), jpeg.data() + at + 7);
            break;
        }
        at += 2 + length;
    }
    return jpeg;
}

} // namespace test_support

#pragma once

#include <QByteArray>
#include <QtEndian>

#include <array>

namespace test_support {

inline QByteArray pngBe32(quint32 v)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(v, out.data());
    return out;
}

// A well-formed chunk: its length, type, data and CRC.
inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xffffffffu;
    for (const char c : body)
        crc = table[(crc ^ quint8(c)) & 0xff] ^ (crc >> 8);
    return pngBe32(quint32(data.size())) + body + pngBe32(crc ^ 0xffffffffu);
}

// A PNG whose header declares `width` × `height` RGBA pixels while its data holds only its first
// few rows: what a hostile server sends to make a decoder work on a huge picture for a few bytes.
// Every chunk is well formed (lengths and CRCs), so a reader takes the header at its word.
// `interlaced` marks it Adam7 interlaced, which a decoder holds whole while it reads it.
inline QByteArray declaredPng(quint32 width, quint32 height, bool interlaced = false)
{
    // Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, interlace as asked.
    QByteArray header = pngBe32(width) + pngBe32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    header[12] = char(interlaced ? 1 : 0);
    // Four blank rows (a filter byte and the pixels each); qCompress puts the length in front
    // of the zlib stream.
    const QByteArray rows((qsizetype(width) * 4 + 1) * 4, '\0');
    const QByteArray data = qCompress(rows).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data) +
           pngChunk("IEND", QByteArray());
}

} // namespace test_support

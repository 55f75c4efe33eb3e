#pragma once

#include <QByteArray>
#include <QtEndian>

#include <array>

namespace test_support {

// A PNG whose header declares `width` × `height` RGBA pixels while its data holds only its first
// few rows: what a hostile server sends to make a decoder work on a huge picture for a few bytes.
// Every chunk is well formed (lengths and CRCs), so a reader takes the header at its word.
inline QByteArray declaredPng(quint32 width, quint32 height)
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
    const auto be32 = [](quint32 v) {
        QByteArray out(4, Qt::Uninitialized);
        qToBigEndian(v, out.data());
        return out;
    };
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const QByteArray body = QByteArray(type, 4) + data;
        quint32 crc = 0xffffffffu;
        for (const char c : body)
            crc = table[(crc ^ quint8(c)) & 0xff] ^ (crc >> 8);
        return be32(quint32(data.size())) + body + be32(crc ^ 0xffffffffu);
    };
    // Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // Four blank rows (a filter byte and the pixels each); qCompress puts the length in front
    // of the zlib stream.
    const QByteArray rows((qsizetype(width) * 4 + 1) * 4, '\0');
    const QByteArray data = qCompress(rows).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) +
           chunk("IEND", QByteArray());
}

} // namespace test_support

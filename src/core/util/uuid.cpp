#include "core/util/uuid.h"

#include <QRandomGenerator>

#include <array>

namespace uuid {

QString newUuid()
{
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::array<quint8, 16> bytes;
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = quint8(words[k / 4] >> (8 * (k % 4)));
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // RFC 4122 variant

    constexpr char16_t hex[] = u"0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            text += u'-';
        text += QChar(hex[bytes[k] >> 4]);
        text += QChar(hex[bytes[k] & 0x0F]);
    }
    return text;
}

} // namespace uuid

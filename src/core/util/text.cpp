#include "core/util/text.h"

namespace text {

bool isWhiteSpace(char16_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QStringView trimmedView(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isWhiteSpace(s[begin].unicode()))
        ++begin;
    while (end > begin && isWhiteSpace(s[end - 1].unicode()))
        --end;
    return s.sliced(begin, end - begin);
}

QString trimmed(QStringView s)
{
    return trimmedView(s).toString();
}

QString toLower(QStringView s)
{
    return s.toString().toLower();
}

QString toUpper(QStringView s)
{
    return s.toString().toUpper();
}

} // namespace text

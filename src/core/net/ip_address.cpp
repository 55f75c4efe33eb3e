/*
 * Tells IPv4 and IPv6 literals apart by handing the text to inet_pton.
 */
#include "core/net/ip_address.h"

#include <arpa/inet.h>

namespace ip_address {

namespace {

bool parses(int family, QStringView text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    const QByteArray latin = text.toLatin1();
    // Rejects non-Latin-1 characters and embedded NULs, which conversion would change or cut
    // short.
    if (latin.size() != text.size() || latin.contains('\0'))
        return false;
    unsigned char buffer[16];
    return inet_pton(family, latin.constData(), buffer) == 1;
}

} // namespace

bool isIpv4(QStringView text)
{
    return parses(AF_INET, text);
}

bool isIpv6(QStringView text)
{
    return parses(AF_INET6, text);
}

} // namespace ip_address

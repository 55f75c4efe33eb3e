#pragma once

#include <QString>
#include <QStringView>

// IP literals as they appear in host names and resolver answers.
namespace ip_address {

bool isIpv4(QStringView text);
bool isIpv6(QStringView text);
inline bool isLiteral(QStringView text)
{
    return isIpv4(text) || isIpv6(text);
}

} // namespace ip_address

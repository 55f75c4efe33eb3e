/*
 * Decides which addresses may be played or downloaded. Any network scheme plays, a local file
 * plays only when the caller allows it, and downloads need http or https with a non-empty host.
 * RefusedAddressError reports a refusal by its use and scheme alone.
 */
#include "core/util/address_policy.h"

namespace address_policy {

bool isNetworkScheme(QStringView scheme)
{
    static constexpr QStringView kSchemes[] = {
        u"http",  u"https",  u"rtsp", u"rtsps", u"rtmp", u"rtmps", u"rtmpt", u"rtmpts",
        u"rtmpe", u"rtmpte", u"udp",  u"rtp",   u"srtp", u"mms",   u"mmsh",  u"mmst",
    };
    for (QStringView known : kSchemes) {
        if (scheme.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isLocalFile(const Uri &address)
{
    return !address.hasScheme() || address.scheme() == u"file";
}

bool mayPlay(const Uri &address, bool localFilesAllowed)
{
    if (address.hasScheme() && isNetworkScheme(address.scheme()))
        return true;
    // Without the emptiness test, an empty address would count as a local file because it has no
    // scheme.
    return localFilesAllowed && isLocalFile(address) && !address.isEmpty();
}

bool mayDownload(const Uri &address)
{
    return (address.scheme() == u"http" || address.scheme() == u"https") && address.hasAuthority() &&
           !address.host().isEmpty();
}

} // namespace address_policy

namespace {

QString schemeName(const Uri &address)
{
    // Matches isLocalFile, which treats an address without a scheme as a file.
    return address.hasScheme() ? address.scheme().toString() : QStringLiteral("file");
}

} // namespace

RefusedAddressError::RefusedAddressError(Use use, const Uri &address)
    : std::runtime_error((use == Use::play ? "refused to play an address of the scheme "
                                           : "refused to download an address of the scheme ") +
                         schemeName(address).toStdString())
    , use(use)
    , scheme(schemeName(address))
{}

#pragma once

#include "core/util/uri.h"

#include <QString>
#include <QStringView>

#include <stdexcept>

// Which addresses the program opens and fetches. Items of downloaded lists and of Xtream accounts
// come from servers: they play only over the network schemes that streams use. A file on this
// machine plays only when it is one of the program's own offline copies or an item of a
// local-file list the user chose. Everything else (edl:, lavf:, slice:, a file named by a server,
// and the like) is never opened. Downloads fetch http and https only.
namespace address_policy {

// http and https; rtsp and rtsps; rtmp and its tunnelled and encrypted forms (rtmps, rtmpt,
// rtmpts, rtmpe, rtmpte); udp; rtp and srtp; mms and its transports (mmsh, mmst).
bool isNetworkScheme(QStringView scheme);

// True when a file on this machine names itself: the scheme "file", or no scheme at all.
bool isLocalFile(const Uri &address);

// A network address, or a local file when `localFilesAllowed`.
bool mayPlay(const Uri &address, bool localFilesAllowed);

// An http or https address with a host.
bool mayDownload(const Uri &address);

} // namespace address_policy

// An address the program will not open or fetch. It names only the address's scheme: addresses
// carry passwords.
class RefusedAddressError : public std::runtime_error
{
public:
    enum class Use { play, download };

    RefusedAddressError(Use use, const Uri &address);

    Use use;
    // Lower case; "file" for an address without one.
    QString scheme;
};

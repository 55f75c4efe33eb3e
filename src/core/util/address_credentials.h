#pragma once

#include "core/util/uri.h"

#include <QString>
#include <QStringView>

#include <optional>

// Addresses that carry an account password or another secret: Xtream stream addresses
// ("<server>/<kind>/<user>/<password>/<file>" with the kind live, movie, series or vod, and
// "/<user>/<password>/<id>" without a kind), user info ("user:password@host"), and query
// parameters and path parameters ("index.m3u8;token=…") whose name is a secret's, in any letter
// case and with any of its letters percent-encoded ("pass%77ord"): password, passwd, pass, pwd,
// token, auth, key, apikey, sig, sign, signature, secret, jwt, hdnts, hdnea, or a compound ending
// in one of them ("access_token", "api_key", "X-Amz-Signature", "apiKey", "wmsAuthSign",
// "__token__"). Where the password of a playlist is known, every path segment, path parameter,
// query value or user-info password that equals it counts too, wherever it stands. Every address
// the program keeps on disk or shows goes through mask(); whatever plays or downloads it goes
// through complete() with the password from the secure store. A secret that is not the playlist's
// password cannot be completed that way: an address that must open again keeps it (maskKnown())
// or is found again in the playlist's own list.
namespace address_credentials {

// What stands in for a password in a masked address.
inline constexpr auto kMask = "***";

// The password the address carries, decoded; none when it carries none.
std::optional<QString> passwordIn(const Uri &address);

// The address with every password replaced by the mask; the address itself when it has none.
// A non-empty `knownPassword` is masked wherever it is a whole path segment, path parameter, query
// value or user-info password.
Uri mask(const Uri &address, QStringView knownPassword = {});

// Only the known password masked, wherever it is a whole part: for addresses that must play again
// once completed, where the guesses of mask() could take a part that is no password.
Uri maskKnown(const Uri &address, QStringView knownPassword);

// True when the address holds a masked password: a path segment, path parameter, query value or
// user-info password that is the mask.
bool isMasked(const Uri &address);

// The masked address with every mask replaced by the password, encoded for its place. An address
// without a mask comes back unchanged.
Uri complete(const Uri &address, const QString &password);

// Cheap test before mask(): true when the text may hold the password in one of the forms mask()
// looks for (as it is, percent-encoded or form-encoded).
bool mayHold(QStringView addressText, QStringView password);

} // namespace address_credentials

#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// libmpv and FFmpeg quote full stream addresses in their messages, and Xtream addresses carry the
// account password. Every address inside a message goes through the shared credentials helper.
namespace masked_text {

// The text with the password of every address in it ("scheme://..." up to a blank, a quote or
// the start of the next address) replaced by the mask; the text unchanged where no address
// carries one. Each of `knownPasswords` is masked wherever an address holds it.
QString addressesMasked(QStringView text, const QStringList &knownPasswords = {});

} // namespace masked_text

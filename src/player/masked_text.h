#pragma once

#include <QString>
#include <QStringView>

// libmpv and FFmpeg quote full stream addresses in their messages, and Xtream addresses carry the
// account password. Every address inside a message goes through the shared credentials helper.
namespace masked_text {

// The text with the password of every address in it ("scheme://..." up to a blank or a quote)
// replaced by the mask; the text unchanged where no address carries one.
QString addressesMasked(QStringView text);

} // namespace masked_text

#include "core/parsers/playlist_bytes.h"

#include "core/util/text.h"

#include <QStringDecoder>

#include <algorithm>
#include <string_view>

namespace {

bool wellFormed(const QByteArray &bytes)
{
    return text::isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace

std::optional<PlaylistBytes> PlaylistBytes::strictUtf8(QByteArray bytes, std::shared_ptr<big_block::Block> owner)
{
    if (!wellFormed(bytes))
        return std::nullopt;
    return PlaylistBytes(std::move(bytes), Encoding::utf8, std::move(owner));
}

PlaylistBytes PlaylistBytes::utf8OrLatin1(QByteArray bytes, std::shared_ptr<big_block::Block> owner)
{
    const Encoding encoding = wellFormed(bytes) ? Encoding::utf8 : Encoding::latin1;
    return PlaylistBytes(std::move(bytes), encoding, std::move(owner));
}

PlaylistBytes PlaylistBytes::fromText(QStringView text)
{
    return PlaylistBytes(text.toUtf8(), Encoding::utf8, {});
}

QString PlaylistBytes::decode(qsizetype from, qsizetype to) const
{
    const QByteArrayView piece(m_bytes.constData() + from, to - from);
    if (m_encoding == Encoding::latin1)
        return QString::fromLatin1(piece);
    // A byte-order mark stays a character, as the strict decoding of the whole text keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(piece);
}

QString PlaylistBytes::head(qsizetype units) const
{
    // A code unit takes at most three bytes (four bytes make two units); a sequence cut at the
    // end of the piece is held back by the decoder, not replaced.
    const qsizetype take = std::min(m_bytes.size(), units * 3 + 3);
    if (m_encoding == Encoding::latin1)
        return QString::fromLatin1(QByteArrayView(m_bytes.constData(), take));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(m_bytes.constData(), take));
}

QByteArray PlaylistBytes::utf8() const
{
    return m_encoding == Encoding::utf8 ? m_bytes : QString::fromLatin1(m_bytes).toUtf8();
}

bool PlaylistBytes::release(qsizetype from, qsizetype to)
{
    if (!m_owner || m_owner.use_count() != 1 || to <= from)
        return false;
    const char *block = m_owner->data();
    const char *start = m_bytes.constData() + from;
    if (start < block || start + (to - from) > block + m_owner->size())
        return false;
    m_owner->release(size_t(start - block), size_t(to - from));
    return true;
}

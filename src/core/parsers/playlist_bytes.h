#pragma once

#include "core/util/big_block.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The bytes of a playlist as stored or downloaded, with the encoding they are known to be in: the
// readers decode them piece by piece where they read them, so no UTF-16 copy of a whole list of
// hundreds of megabytes is ever made. A piece decodes to exactly what the same bytes give in the
// decoding of the whole text, as long as it begins and ends at a line break (or at an end), since
// a line break never lies inside a UTF-8 sequence.
class PlaylistBytes
{
public:
    enum class Encoding { utf8, latin1 };

    PlaylistBytes() = default;

    // The bytes as strict UTF-8 (a byte-order mark is kept as a character), or none when they
    // are not well-formed UTF-8. `owner` keeps the memory of bytes made with fromRawData alive.
    static std::optional<PlaylistBytes> strictUtf8(QByteArray bytes, std::shared_ptr<big_block::Block> owner = {});
    // UTF-8 when the bytes are well-formed UTF-8, else ISO-8859-1: what a downloaded list is.
    static PlaylistBytes utf8OrLatin1(QByteArray bytes, std::shared_ptr<big_block::Block> owner = {});
    // A text given as text (the editor's test, the tests).
    static PlaylistBytes fromText(QStringView text);

    const QByteArray &bytes() const { return m_bytes; }
    Encoding encoding() const { return m_encoding; }
    qsizetype size() const { return m_bytes.size(); }

    // The text of the bytes [from, to).
    QString decode(qsizetype from, qsizetype to) const;
    QString toString() const { return decode(0, m_bytes.size()); }
    // At least the first `units` UTF-16 code units of the text (all of it when shorter).
    QString head(qsizetype units) const;

    // The bytes as well-formed UTF-8: these bytes themselves (valid while this value lives), or
    // their conversion.
    QByteArray utf8() const;

    // Gives the memory of [from, to) back to the system when these bytes alone hold the block
    // they were read into; those bytes must not be read again. For a reader that consumes the
    // text as it goes. True when it could.
    bool release(qsizetype from, qsizetype to);

private:
    PlaylistBytes(QByteArray bytes, Encoding encoding, std::shared_ptr<big_block::Block> owner)
        : m_owner(std::move(owner))
        , m_bytes(std::move(bytes))
        , m_encoding(encoding)
    {}

    std::shared_ptr<big_block::Block> m_owner;
    QByteArray m_bytes;
    Encoding m_encoding = Encoding::utf8;
};

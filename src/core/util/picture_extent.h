#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

#include <optional>

// What a picture's bytes will cost to decode, read from the container's own size fields before
// any decoder sees them. A decoder's header is not enough: a GIF is decoded onto its logical
// screen whatever its first frame says, an ICO's directory lists sizes of one byte while a PNG
// inside an entry holds any size, and an interlaced PNG or a progressive JPEG is held whole while
// it is read, whatever size it is read down to.
namespace picture_extent {

// The formats the program decodes.
enum class Format { png, jpeg, gif, bmp, ico, cur };

struct Extent
{
    Format format = Format::png;
    // The size of the first picture, as the decoder reads it (a GIF's screen, the first ICO entry).
    QSize size;
    // The largest part any field of the container declares (a frame, the screen, an entry's
    // directory line or its own header), by pixels.
    QSize largest;
    // The bytes the decoder holds at once, whatever size the picture is read at: the whole picture,
    // or a progressive JPEG's coefficients. 0 when it reads the picture down row by row as it goes
    // (non-interlaced 8-bit colour PNG, single-scan JPEG), where memory follows the size asked for.
    qint64 wholeBytes = 0;
    // The decoder makes the picture at the size asked for (PNG and JPEG); of the others it makes
    // the whole picture, which is then brought down.
    bool readsScaled = false;
};

// The extent of a picture in one of the formats above; none for any other format or when the
// fields that give the first picture's size are cut short. A container cut short after them
// gives what it holds: a decoder reads no further than the bytes either.
std::optional<Extent> read(QByteArrayView bytes);

// The format's name for QImageReader.
QByteArray formatName(Format format);

} // namespace picture_extent

#include "core/parsers/playlist_bytes.h"

#include "core/parsers/m3u_parser.h"
#include "core/parsers/playlist_parser.h"
#include "core/util/text.h"
#include "support/qt_printers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Text
{
    const char *what;
    QByteArray bytes;
};

// Texts whose pieces begin and end next to everything decoding could get wrong: byte-order marks,
// CR, LF and CRLF line ends, two-, three- and four-byte characters, lines that only upper-case to
// a marker, a stored file's lists of every format.
std::vector<Text> texts()
{
    std::vector<Text> out;
    for (const char *file : {"m3u-free-tv/playlist.m3u8", "m3u-free-tv/playlist_spain.m3u8",
                             "m3u-free-tv/playlist_zz_vod_it.m3u8", "m3u-iptv-org/index.fixture.m3u",
                             "m3u-iptv-org/streams.fixture.json", "enigma2/userbouquet.iptv.excerpt.tv",
                             "enigma2/userbouquet.dbe00.excerpt.tv", "enigma2/bouquets.tv"})
        out.push_back({file, test_support::fixture(QStringLiteral("playlists/") + QString::fromUtf8(file))});

    QByteArray mixed = "\xEF\xBB\xBF#EXTM3U\r\n";
    const char *const lines[] = {
        "#EXTINF:-1 tvg-id=\"%1\" group-title=\"Pel\xC3\xAD" "culas \xE2\x98\x85\",T\xC3\xADtulo \xF0\x9F\x8E\xAC %1",
        "#extinf:-1 tvg-name=\"Nombre, %1\" tvg-logo=\"http://img.example/%1.png\"",
        "#EXT\xC4\xB1NF:-1,Sin punto %1", // dotless i: upper-cases to the marker, starts no piece
        "\xEF\xBB\xBF#EXTINF:-1,Marca %1",
        "#EXTGRP:Cine \xE2\x80\x94 %1",
        "http://h.example/live/%1.ts",
        "http://h.example/pel\xC3\xAD" "cula %1.mp4",
        "no es una direcci\xC3\xB3n %1",
    };
    const char *const breaks[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
    for (int k = 0; k < 6000; ++k) {
        mixed += QByteArray(lines[(k * 7 + k / 3) % 8]).replace("%1", QByteArray::number(k));
        mixed += breaks[(k * 3 + k / 5) % 5];
    }
    out.push_back({"mixed list", mixed});

    QByteArray bouquet = "#NAME Favoritos \xE2\x98\x85 (TV)\r\n";
    for (int k = 0; k < 3000; ++k) {
        bouquet += "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//h.example/" + QByteArray::number(k) +
                   ".ts:Se\xC3\xB1" "al " + QByteArray::number(k) + (k % 2 ? "\r" : "\n");
        if (k % 3 == 0)
            bouquet += "#DESCRIPTION Descripci\xC3\xB3n " + QByteArray::number(k) + "\n";
    }
    out.push_back({"bouquet", bouquet});

    QByteArray json = " \xEF\xBB\xBF[";
    for (int k = 0; k < 2000; ++k)
        json += (k ? "," : "") + QByteArray("{\"name\":\"Canal \xE2\x98\x85 ") + QByteArray::number(k) +
                "\",\"url\":\"http://h.example/" + QByteArray::number(k) + ".m3u8\",\"group\":\"Grupo " +
                QByteArray::number(k % 7) + "\"}";
    json += "]\r\n";
    out.push_back({"json list", json});
    out.push_back({"json sections", "{\"Deportes\":[{\"url\":\"http://h.example/1\"}],\"Cine\":{\"items\":[{"
                                    "\"link\":\"http://h.example/2.mkv\",\"title\":\"Pel\xC3\xAD" "cula\"}]}}"});
    out.push_back({"json list cut short", "[{\"url\":\"http://h.example/1\"},{\"url\":"});
    out.push_back({"empty", ""});
    return out;
}

void expectSame(const PlaylistParseResult &fromBytes, const PlaylistParseResult &fromText)
{
    EXPECT_EQ(fromBytes.format, fromText.format);
    EXPECT_EQ(fromBytes.warnings, fromText.warnings);
    ASSERT_EQ(fromBytes.items.size(), fromText.items.size());
    for (qsizetype k = 0; k < fromBytes.items.size(); ++k)
        ASSERT_EQ(fromBytes.items[k], fromText.items[k]) << "entry " << k;
}

} // namespace

// Every reader gives from the bytes what it gives from the text decoded as a whole, in every
// format and, for M3U, in every number of pieces.
TEST(PlaylistBytesTest, ReadersGiveWhatTheDecodedTextGives)
{
    for (const Text &t : texts()) {
        SCOPED_TRACE(t.what);
        const auto bytes = PlaylistBytes::strictUtf8(t.bytes);
        ASSERT_TRUE(bytes.has_value());
        const QString decoded = *text::strictUtf8(t.bytes);
        EXPECT_EQ(bytes->toString(), decoded);
        EXPECT_EQ(playlist_parser::detectFormat(*bytes), playlist_parser::detectFormat(decoded));
        for (PlaylistFormat format : enumValues<PlaylistFormat>()) {
            SCOPED_TRACE(wireString(format).toStdString());
            expectSame(playlist_parser::parse(*bytes, format), playlist_parser::parse(decoded, format));
        }
        const PlaylistParseResult whole = m3u_parser::parse(decoded, 1);
        for (int pieces : {2, 3, 8, 61}) {
            SCOPED_TRACE(pieces);
            for (size_t start : m3u_parser::pieceStarts(*bytes, pieces)) {
                if (start > 0) {
                    const char before = t.bytes.at(qsizetype(start) - 1);
                    EXPECT_TRUE(before == '\n' || before == '\r');
                }
            }
            expectSame(m3u_parser::parse(*bytes, pieces), whole);
        }
    }
}

// Detection looks at the first 4,096 code units of the text, wherever that ends in the bytes.
TEST(PlaylistBytesTest, DetectionSeesTheSameBeginning)
{
    struct Case
    {
        const char *what;
        QByteArray padding;
    };
    for (const Case &c : {Case{"ASCII", "x"}, Case{"two bytes", "\xC3\xA9"}, Case{"three bytes", "\xE2\x98\x85"},
                          Case{"four bytes, two units", "\xF0\x9F\x8E\xAC"}}) {
        SCOPED_TRACE(c.what);
        for (int shift = -3; shift <= 3; ++shift) {
            SCOPED_TRACE(shift);
            const int units = c.padding.size() == 4 ? 2 : 1;
            QByteArray bytes = "{";
            while ((bytes.size() - 1) / c.padding.size() * units < 4096 - 8 + shift)
                bytes += c.padding;
            bytes += "#EXTINF:-1,a\nhttp://h.example/1\n";
            const QString decoded = *text::strictUtf8(bytes);
            EXPECT_EQ(playlist_parser::detectFormat(*PlaylistBytes::strictUtf8(bytes)),
                      playlist_parser::detectFormat(decoded));
        }
    }
}

// Stored files must be UTF-8; downloads that are not read as ISO-8859-1.
TEST(PlaylistBytesTest, Encodings)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool utf8;
    };
    const std::vector<Case> cases{
        {"plain", "#EXTM3U\n", true},
        {"byte-order mark kept", "\xEF\xBB\xBF#EXTM3U", true},
        {"accents", "Pel\xC3\xAD" "cula", true},
        {"Latin-1 accent", "Pel\xEDgula", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut sequence", "abc\xE2\x98", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto strict = PlaylistBytes::strictUtf8(c.bytes);
        EXPECT_EQ(strict.has_value(), c.utf8);
        EXPECT_EQ(text::strictUtf8(c.bytes).has_value(), c.utf8);
        const PlaylistBytes downloaded = PlaylistBytes::utf8OrLatin1(c.bytes);
        EXPECT_EQ(downloaded.encoding() == PlaylistBytes::Encoding::utf8, c.utf8);
        EXPECT_EQ(downloaded.toString(), c.utf8 ? *text::strictUtf8(c.bytes) : QString::fromLatin1(c.bytes));
        EXPECT_EQ(downloaded.utf8(), downloaded.toString().toUtf8());
    }
}

// A load reads a stored file into a block of its own and gives each piece's memory back as it
// reads it: the result is still that of the decoded text, and a text the M3U reader finds nothing
// in reaches the other readers whole.
TEST(PlaylistBytesTest, ReadingThatGivesTheBytesBackAsItGoes)
{
    test_support::TempDir dir;
    for (const Text &t : texts()) {
        SCOPED_TRACE(t.what);
        dir.writeFile(u"list"_qs, t.bytes);
        const QString decoded = *text::strictUtf8(t.bytes);
        for (PlaylistFormat format : {PlaylistFormat::auto_, PlaylistFormat::m3u}) {
            auto file = big_block::readFile(dir.path() + u"/list"_qs);
            ASSERT_TRUE(file.has_value());
            auto bytes = PlaylistBytes::strictUtf8(file->bytes, std::move(file->owner));
            file.reset();
            ASSERT_TRUE(bytes.has_value());
            expectSame(playlist_parser::parse(std::move(*bytes), format), playlist_parser::parse(decoded, format));
        }
    }
}

// A list of many megabytes is read into a block with huge pages and read in many pieces at once:
// the memory read goes back while the rest is read, and the result is still that of the text.
TEST(PlaylistBytesTest, ALargeListGivesItsMemoryBackAsItIsRead)
{
    QByteArray list = "#EXTM3U\n";
    for (int k = 0; list.size() < 12 * 1024 * 1024; ++k) {
        const QByteArray n = QByteArray::number(k);
        list += "#EXTINF:-1 tvg-id=\"c" + n + "\" group-title=\"Grupo " + QByteArray::number(k / 500) +
                "\",Se\xC3\xB1" "al " + n + "\n#EXTVLCOPT:http-user-agent=Agente/1.0\nhttp://h.example:8080/u/p/" +
                n + ".ts\n";
    }
    test_support::TempDir dir;
    dir.writeFile(u"list"_qs, list);
    auto file = big_block::readFile(dir.path() + u"/list"_qs);
    ASSERT_TRUE(file.has_value());
    auto bytes = PlaylistBytes::strictUtf8(file->bytes, std::move(file->owner));
    file.reset();
    ASSERT_TRUE(bytes.has_value());
    expectSame(playlist_parser::parse(std::move(*bytes), PlaylistFormat::m3u),
               playlist_parser::parse(QString::fromUtf8(list), PlaylistFormat::m3u));
    // Given back: its first page reads as zeros now.
    EXPECT_EQ(QByteArrayView(bytes->bytes().constData(), 4096), QByteArray(4096, '\0'));
}

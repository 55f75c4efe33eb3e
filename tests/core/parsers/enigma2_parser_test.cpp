/*
 * Tests enigma2_parser::parse on bouquet text. #NAME sets the group of the services after it, a
 * #SERVICE line becomes an entry when its eleventh colon field holds a percent-escaped http or
 * https address, and #DESCRIPTION may rename the last accepted service. Entries are numbered from
 * 1 in the order they are accepted, and that number gives both the stream id and the kind-prefixed
 * id. Service lines that yield no entry at all raise one enigma2WithoutHttp warning, and text
 * without service lines raises none.
 */
#include "core/parsers/enigma2_parser.h"

#include "core/parsers/playlist_utils.h"
#include "support/qt_printers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One expected entry; kind defaults to live because most cases expect it.
struct Entry
{
    QStringView name;
    QStringView group;
    QStringView url;
    MediaKind kind = MediaKind::live;
};

// Reads a fixture under playlists/enigma2/ and decodes it as UTF-8.
QString fixtureText(const QString &path)
{
    return QString::fromUtf8(test_support::fixture(QStringLiteral("playlists/enigma2/") + path));
}

} // namespace

TEST(Enigma2ParserTest, Services)
{
    struct Case
    {
        const char *what;
        QStringView text;
        std::vector<Entry> entries;
        // Set only where the text has service lines but none of them gives an address.
        bool withoutHttpWarning = false;
    };
    // Worked examples: "Mis_Canales%20HD\t(radio) " becomes the group "Mis Canales HD" by decoding
    // escapes, turning underscores into spaces and dropping the trailing marker, yet the kind
    // stays live. A name after the address keeps its own colons, so " ES%3a Uno: HD_1 (TV)"
    // becomes "ES: Uno: HD 1". A service with only ten fields is skipped, and the next accepted
    // one is named "Canal 1" after its number. "HTTPS%3a" is accepted and comes out lower-cased.
    const std::vector<Case> cases{
        {"bouquet name with a TV marker",
         u"#NAME Favourites (TV)\n#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//h.example/1.ts:Uno\n",
         {{u"Uno", u"Favourites", u"http://h.example/1.ts"}}},
        {"bouquet name with escapes, underscores and a radio marker",
         u"#NAME Mis_Canales%20HD\t(radio) \n#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//h.example/1.ts:Uno",
         {{u"Uno", u"Mis Canales HD", u"http://h.example/1.ts", MediaKind::live}}},
        {"a marker that is not at the end stays",
         u"#NAME A (TV) B\n#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1:Uno",
         {{u"Uno", u"A (TV) B", u"http://h.example/1"}}},
        {"an empty #NAME keeps the group",
         u"#NAME \n#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1:Uno",
         {{u"Uno", playlist_utils::kNoCategory, u"http://h.example/1"}}},
        {"ten fields are skipped, eleven are accepted and named by number",
         u"#SERVICE 1:0:1:0:0:0:0:0:0:http%3a//h.example/0\n#SERVICE "
         u"1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1",
         {{u"Canal 1", playlist_utils::kNoCategory, u"http://h.example/1"}}},
        {"names keep their colons and lose their markers",
         u"#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1: ES%3a Uno: HD_1 (TV)",
         {{u"ES: Uno: HD 1", playlist_utils::kNoCategory, u"http://h.example/1"}}},
        {"tuner services give nothing",
         u"#NAME Sat\n#SERVICE 1:0:19:7863:41A:1:C00000:0:0:0:\n#SERVICE 1:0:1:7474:3F0:1:C00000:0:0:0::LA 2",
         {},
         true},
        {"an address is needed after http",
         u"#SERVICE 1:0:1:0:0:0:0:0:0:0:httpnothing:Uno\n#SERVICE "
         u"1:0:1:0:0:0:0:0:0:0:HTTPS%3a//h.example/2:Dos",
         {{u"Dos", playlist_utils::kNoCategory, u"https://h.example/2"}}},
        {"kinds follow the group and the address",
         u"#NAME Radios\n#SERVICE 1:0:2:0:0:0:0:0:0:0:http%3a//h.example/1:Uno\n#NAME Cine\n"
         u"#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/2.mp3:Dos",
         {{u"Uno", u"Radios", u"http://h.example/1", MediaKind::radio},
          {u"Dos", u"Cine", u"http://h.example/2.mp3", MediaKind::radio}}},
        {"lower-case directives",
         u"#name Grupo\n#service 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1:Uno",
         {{u"Uno", u"Grupo", u"http://h.example/1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PlaylistParseResult r = enigma2_parser::parse(c.text);
        EXPECT_EQ(r.format, PlaylistFormat::auto_);
        if (c.withoutHttpWarning)
            EXPECT_EQ(r.warnings, QList{ParseWarning(ParseWarningCode::enigma2WithoutHttp)});
        else
            EXPECT_TRUE(r.warnings.isEmpty());
        ASSERT_EQ(r.items.size(), qsizetype(c.entries.size()));
        for (size_t k = 0; k < c.entries.size(); ++k) {
            SCOPED_TRACE(k);
            const MediaItem &item = r.items[qsizetype(k)];
            const Entry &e = c.entries[k];
            // n counts accepted entries, so in the case with a skipped ten-field line the single
            // entry is still number 1.
            const QString n = QString::number(k + 1);
            EXPECT_EQ(item.name(), e.name.toString());
            EXPECT_EQ(item.kind(), e.kind);
            // The id joins the kind's wire string, a dash and the number, e.g. "live-1" for a
            // first live entry.
            EXPECT_EQ(item.id(), wireString(e.kind) + u'-' + n);
            EXPECT_EQ(item.streamID(), n);
            EXPECT_EQ(item.number(), qint64(k + 1));
            EXPECT_EQ(item.groupTitle(), e.group.toString());
            // The category id is derived from the group title alone, so equal groups share it.
            EXPECT_EQ(item.categoryID(), playlist_utils::categoryIdFor(e.group));
            EXPECT_EQ(item.directURL()->toString(), e.url.toString());
            // The parser sets neither a logo nor an EPG channel id for bouquet services.
            EXPECT_FALSE(item.logo() || item.epgChannelID());
        }
    }
}

TEST(Enigma2ParserTest, Descriptions)
{
    struct Case
    {
        const char *what;
        QString text;
        std::vector<QStringView> names;
    };
    // Services without a name after the address, so they are named "Canal 1" and "Canal 2" by
    // number and can be renamed.
    const QString s1 = u"#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1\n"_qs;
    const QString s2 = u"#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/2\n"_qs;
    const QString named = u"#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/3:Tres\n"_qs;
    // Ten fields with an empty eleventh: a tuner service, skipped without taking a number.
    const QString tuner = u"#SERVICE 1:0:19:7863:41A:1:C00000:0:0:0:\n"_qs;
    // A description is trimmed but otherwise kept as written ("Uno%20_(TV)" stays so). It applies
    // only to the last accepted service, and only if that service's name is generated or starts
    // with Canal. It is used up once given, even when empty.
    const std::vector<Case> cases{
        {"renames a service without a name", s1 + u"#DESCRIPTION  Uno%20_(TV) \n"_qs, {u"Uno%20_(TV)"}},
        {"applies once", s1 + u"#DESCRIPTION Uno\n#DESCRIPTION Otro\n"_qs, {u"Uno"}},
        {"an empty description does nothing and is used up",
         s1 + u"#DESCRIPTION\n#DESCRIPTION Uno\n"_qs,
         {u"Canal 1"}},
        {"keeps a real name", named + u"#DESCRIPTION Otro\n"_qs, {u"Tres"}},
        {"renames a name that starts with Canal",
         u"#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1:Canal_Sur\n#DESCRIPTION Canal Sur Andaluc\u00eda\n"_qs,
         {u"Canal Sur Andaluc\u00eda"}},
        {"after a skipped service it reaches the last accepted one",
         s1 + tuner + u"#DESCRIPTION Uno\n"_qs,
         {u"Uno"}},
        {"only the last accepted service", s1 + s2 + u"#DESCRIPTION Dos\n"_qs, {u"Canal 1", u"Dos"}},
        {"before any service", u"#DESCRIPTION Nada\n"_qs + s1, {u"Canal 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PlaylistParseResult r = enigma2_parser::parse(c.text);
        ASSERT_EQ(r.items.size(), qsizetype(c.names.size()));
        for (size_t k = 0; k < c.names.size(); ++k) {
            EXPECT_EQ(r.items[qsizetype(k)].name(), c.names[k].toString());
            EXPECT_EQ(r.items[qsizetype(k)].number(), qint64(k + 1)); // a rename keeps every other field
        }
    }
}

TEST(Enigma2ParserTest, NoServiceLinesNoWarning)
{
    // Without any #SERVICE line there is nothing to warn about, even though no entry results.
    const PlaylistParseResult r = enigma2_parser::parse(u"#NAME Vac\u00edo\n#DESCRIPTION nada\n");
    EXPECT_TRUE(r.items.isEmpty());
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST(Enigma2ParserTest, RealBouquets)
{
    const PlaylistParseResult iptv = enigma2_parser::parse(fixtureText(u"userbouquet.iptv.excerpt.tv"_qs));
    ASSERT_EQ(iptv.items.size(), 6);
    EXPECT_TRUE(iptv.warnings.isEmpty());
    EXPECT_EQ(iptv.items[0].name(), u"ES: LA 1 HD"_qs);
    EXPECT_EQ(iptv.items[0].groupTitle(), u"IPTV"_qs);
    EXPECT_EQ(iptv.items[0].directURL()->toString(),
              u"http://host.example.invalid:80/live/USER/PASS/321277.ts"_qs);
    // The container extension is taken from the address path, here .ts.
    EXPECT_EQ(iptv.items[0].containerExtension(), u"ts"_qs);
    EXPECT_EQ(iptv.items[3].name(), u"ES: LIGA DE CAMPEONES 3 HD (OP1)"_qs);
    EXPECT_EQ(iptv.items[5].name(), u"30A MUSIC HD"_qs);
    for (const MediaItem &item : iptv.items)
        EXPECT_EQ(item.kind(), MediaKind::live);

    // Receiver tuners and sub-bouquet references only.
    for (const QString &file : {u"userbouquet.dbe00.excerpt.tv"_qs, u"bouquets.tv"_qs}) {
        SCOPED_TRACE(file.toStdString());
        // Each of these files gives one warning, not one per skipped line.
        const PlaylistParseResult r = enigma2_parser::parse(fixtureText(file));
        EXPECT_TRUE(r.items.isEmpty());
        EXPECT_EQ(r.warnings, QList{ParseWarning(ParseWarningCode::enigma2WithoutHttp)});
    }
}

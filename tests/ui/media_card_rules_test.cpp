/*
 * Checks the helpers a media card uses: the poster height for a given width by kind, the year
 * shown on the badge, and the initials of a name. itemOf builds a minimal item with only an id, a
 * name, a kind and an optional year.
 */
#include "ui/widgets/media_card_rules.h"

#include "core/models/media_item.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

MediaItem itemOf(MediaKind kind, const QString &name, std::optional<QString> year = std::nullopt)
{
    MediaItemFields f;
    f.id = u"x"_s;
    f.name = name;
    f.kind = kind;
    f.year = std::move(year);
    return MediaItem(f);
}

TEST(MediaCard, PosterHeightByKind)
{
    // Series 140 → 210 and movies 125 → 187.5 are both width × 1.5; live and radio at width 150
    // both give 90.9.
    EXPECT_DOUBLE_EQ(media_card_rules::posterHeight(itemOf(MediaKind::series, u"S"_s), 140), 210);
    EXPECT_DOUBLE_EQ(media_card_rules::posterHeight(itemOf(MediaKind::live, u"C"_s), 150), 90.9);
    EXPECT_DOUBLE_EQ(media_card_rules::posterHeight(itemOf(MediaKind::radio, u"R"_s), 150), 90.9);
    EXPECT_DOUBLE_EQ(media_card_rules::posterHeight(itemOf(MediaKind::movie, u"M"_s), 125), 187.5);
}

TEST(MediaCard, YearOfTheBadge)
{
    struct Case
    {
        MediaKind kind;
        QString name;
        std::optional<QString> year;
        std::optional<QString> expected;
    };
    // A padded date gives its leading year, the year in a name's parentheses wins over a two-digit
    // year field, a missing year gives none, and a live channel gets no badge even with a year.
    const Case cases[] = {
        {MediaKind::movie, u"Matrix"_s, u"  2019-05-01 "_s, u"2019"_s},
        {MediaKind::movie, u"Dune (2021)"_s, u"19"_s, u"2021"_s},
        {MediaKind::series, u"Dark"_s, u"2017"_s, u"2017"_s},
        {MediaKind::movie, u"Sin año"_s, std::nullopt, std::nullopt},
        {MediaKind::live, u"Canal 2020"_s, u"2020"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(media_card_rules::yearFor(itemOf(c.kind, c.name, c.year), nullptr), c.expected);
    }
}

TEST(MediaCard, InitialsOfNames)
{
    // Blank gives nothing; otherwise the first letters of at most the first two words,
    // upper-cased, and a character outside the basic plane is kept whole.
    EXPECT_EQ(media_card_rules::initialsOf(u"  "_s), QString());
    EXPECT_EQ(media_card_rules::initialsOf(u"la  rosa"_s), u"LR"_s);
    EXPECT_EQ(media_card_rules::initialsOf(u"matrix"_s), u"M"_s);
    EXPECT_EQ(media_card_rules::initialsOf(u"el señor de los anillos"_s), u"ES"_s);
    EXPECT_EQ(media_card_rules::initialsOf(u"\U0001D54F files"_s), u"\U0001D54FF"_s) << "a whole code point";
}

} // namespace

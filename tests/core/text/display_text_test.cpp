// The year, rating and episode position texts, in the variants that the title page, the home
// page's hero and search rows, and the poster cards show.
#include "core/text/display_text.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using display_text::OtherYearText;
using display_text::RatingForm;

namespace {

TEST(DisplayText, YearOfTheTitlesOwnTextThenItsFallback)
{
    struct Case
    {
        const char *what;
        std::optional<QString> own;
        OtherYearText other;
        std::optional<QString> fallback;
        std::optional<QString> shown;
    };
    const std::optional<QString> none;
    const std::vector<Case> cases{
        // The title page: its own text as written when it is not a year, else the film database's.
        {"a date", u"2014-05-12"_s, OtherYearText::kept, u"2013"_s, u"2014"_s},
        {"too short a year", u"201"_s, OtherYearText::kept, u"2013"_s, u"201"_s},
        {"not digits", u"19xx"_s, OtherYearText::kept, none, u"19xx"_s},
        {"a year", u"2021"_s, OtherYearText::kept, none, u"2021"_s},
        {"empty", u""_s, OtherYearText::kept, u"2013"_s, u"2013"_s},
        {"blank", u"  "_s, OtherYearText::kept, u"2013"_s, u"2013"_s},
        {"absent", none, OtherYearText::kept, u"2013"_s, u"2013"_s},
        {"nothing at all", none, OtherYearText::kept, none, none},
        // The hero, the search rows and the cards: only a year, else the fallback.
        {"padded", u"  2019-05-01 "_s, OtherYearText::dropped, none, u"2019"_s},
        {"digits after a letter", u"20a9"_s, OtherYearText::dropped, none, none},
        {"short, with a fallback", u"19"_s, OtherYearText::dropped, u"2021"_s, u"2021"_s},
        {"a year before its fallback", u"2017"_s, OtherYearText::dropped, u"2021"_s, u"2017"_s},
        {"an empty fallback", none, OtherYearText::dropped, u""_s, none},
        {"full-width digits", u"\uFF12\uFF10\uFF12\uFF11"_s, OtherYearText::dropped, none, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(display_text::year(c.own, c.other, [&] { return c.fallback; }), c.shown);
    }
    EXPECT_EQ(display_text::year(u"1999"_s), u"1999"_s);
    EXPECT_EQ(display_text::year(u"abc"_s), std::nullopt) << "no fallback given";
}

// The cards ask their fallback (a cleaning of the name, a cache look-up) for every card drawn
// without a year of its own, and only then.
TEST(DisplayText, TheFallbackIsAskedOnlyWhenTheOwnTextGivesNoYear)
{
    int asked = 0;
    const display_text::YearFallback fallback = [&asked] {
        ++asked;
        return std::optional<QString>(u"2001"_s);
    };
    EXPECT_EQ(display_text::year(u"1999"_s, OtherYearText::dropped, fallback), u"1999"_s);
    EXPECT_EQ(display_text::year(u"N/A"_s, OtherYearText::kept, fallback), u"N/A"_s);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(display_text::year(u"N/A"_s, OtherYearText::dropped, fallback), u"2001"_s);
    EXPECT_EQ(asked, 1);
}

TEST(DisplayText, RatingsOnBothScalesAndForms)
{
    struct Case
    {
        double value;
        RatingScale scale;
        RatingForm form;
        const char16_t *text;
    };
    const std::vector<Case> cases{
        {7.3, RatingScale::ten, RatingForm::number, u"7.3"},
        {6.84, RatingScale::ten, RatingForm::number, u"6.8"},
        {6, RatingScale::ten, RatingForm::withScale, u"6.0 / 10"},
        {7.3, RatingScale::ten, RatingForm::withScale, u"7.3 / 10"},
        {10, RatingScale::ten, RatingForm::number, u"10.0"},
        // Half the value, alone in either form; ties round up.
        {7.25, RatingScale::five, RatingForm::withScale, u"3.6"},
        {7.25, RatingScale::five, RatingForm::number, u"3.6"},
        {0.1, RatingScale::five, RatingForm::number, u"0.1"},
        {8.45, RatingScale::ten, RatingForm::number, u"8.4"}, // 8.4499999… in binary
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(display_text::rating(c.value, c.scale, c.form), QString::fromUtf16(c.text));
    }
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    EXPECT_EQ(display_text::rating(7.5), u"7.5"_s) << "a point in every language";
}

TEST(DisplayText, EpisodePositions)
{
    struct Case
    {
        std::optional<qint64> season, episode;
        std::optional<QString> text;
    };
    const std::vector<Case> cases{
        {2, 5, u"T2 · E5"_s},
        {0, 12, u"T0 · E12"_s},
        {1, std::nullopt, std::nullopt},
        {std::nullopt, 3, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(display_text::episodePosition(c.season, c.episode), c.text);
    }
    test_support::InterfaceLanguage english{AppLanguage::english};
    EXPECT_EQ(display_text::episodePosition(qint64(10), qint64(1)), u"T10 · E1"_s)
        << "positions are not translated";
}

} // namespace

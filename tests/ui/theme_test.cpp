/*
 * Checks the colours the theme produces: the palette chosen for each appearance mode, dark variant
 * and system brightness; the WCAG contrast of each text and symbol colour against the surfaces and
 * fills beneath it; the timed fade from one palette to another; and the reading of the desktop
 * portal's colour-scheme value through nested D-Bus variants. The contrast helper blends a
 * translucent foreground over its opaque background before comparing luminances, so tinted colours
 * are judged as they are drawn.
 */
#include "ui/app/app_frame.h"
#include "ui/theme/palimor_palette.h"
#include "ui/theme/system_color_scheme.h"
#include "ui/theme/theme.h"

#include "support/run_task.h"

#include <QDBusVariant>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Compares colours as ARGB, so a difference in alpha fails too.
QRgb rgb(const QColor &c)
{
    return c.rgba();
}

TEST(Palette, ColoursOfEachVariantAndBrightness)
{
    struct Case
    {
        AppearanceMode appearance;
        DarkPaletteKind variant;
        bool systemDark;
        QRgb background, panel, card, accent, heroBase;
    };
    const Case cases[] = {
        {AppearanceMode::dark, DarkPaletteKind::black, false, 0xFF000000, 0xFF0B0B0B, 0xFF181818, 0xFF2F7BFF,
         0xFF000000},
        {AppearanceMode::dark, DarkPaletteKind::night, false, 0xFF080A12, 0xFF0E121D, 0xFF171C2C, 0xFF2F7BFF,
         0xFF080A12},
        // The light page keeps the dark variant's background behind title pages.
        {AppearanceMode::light, DarkPaletteKind::night, true, 0xFFF2F2F7, 0xFFE9E9EF, 0xFFFFFFFF, 0xFF1F63DC,
         0xFF080A12},
        {AppearanceMode::light, DarkPaletteKind::black, true, 0xFFF2F2F7, 0xFFE9E9EF, 0xFFFFFFFF, 0xFF1F63DC,
         0xFF000000},
        {AppearanceMode::system, DarkPaletteKind::night, true, 0xFF080A12, 0xFF0E121D, 0xFF171C2C, 0xFF2F7BFF,
         0xFF080A12},
        {AppearanceMode::system, DarkPaletteKind::night, false, 0xFFF2F2F7, 0xFFE9E9EF, 0xFFFFFFFF,
         0xFF1F63DC, 0xFF080A12},
    };
    for (const Case &c : cases) {
        // Each case is traced as one number: the hundreds mark system darkness, the tens the
        // appearance's enum value, and the units the variant's.
        SCOPED_TRACE(int(c.appearance) * 10 + int(c.variant) + (c.systemDark ? 100 : 0));
        const PalimorPalette p = AppFrame::paletteFor(c.appearance, c.variant, c.systemDark);
        EXPECT_EQ(rgb(p.background), c.background);
        EXPECT_EQ(rgb(p.panel), c.panel);
        EXPECT_EQ(rgb(p.card), c.card);
        EXPECT_EQ(rgb(p.accent), c.accent);
        EXPECT_EQ(rgb(p.heroBase), c.heroBase);
        // The divider and the input fill each take one fixed value for dark palettes and another
        // for light ones.
        EXPECT_EQ(rgb(p.divider), p.dark ? 0x14FFFFFFu : 0x1F000000u);
        EXPECT_EQ(rgb(p.inputFill), p.dark ? 0x17FFFFFFu : 0x0F000000u);
        // 15 % of 255 is 38.25, which gives the alpha of 38.
        EXPECT_EQ(p.cardHover().alpha(), 38) << "the accent at 15 %";
        EXPECT_EQ(p.cardHover().rgb(), p.accent.rgb());
        // A menu's current entry is drawn over the card's colour; it must stand out from it clearly,
        // not by the few levels of a hover fill.
        const QColor over = p.menuCurrent();
        // Each channel of the card is moved towards the menu colour by that colour's alpha, as
        // drawing over the card does. For example, a card channel of 24 under a channel of 255 at
        // alpha 0.3 becomes 24 + 231 × 0.3 ≈ 93, which is 69 apart.
        const auto blend = [&](int from, int to) { return from + (to - from) * over.alphaF(); };
        const double apart = std::max({std::abs(blend(p.card.red(), over.red()) - p.card.red()),
                                       std::abs(blend(p.card.green(), over.green()) - p.card.green()),
                                       std::abs(blend(p.card.blue(), over.blue()) - p.card.blue())});
        EXPECT_GE(apart, 60) << "the current entry of a menu is barely marked";
    }
}

// WCAG's contrast ratio of `fore` drawn over the opaque `back`.
double contrast(const QColor &fore, const QColor &back)
{
    // Converts an sRGB channel in 0 to 1 to linear light, with the linear segment below 0.04045.
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](double r, double g, double b) {
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    // The foreground is blended over the background by its own alpha. The background's alpha is
    // ignored.
    const double a = fore.alphaF();
    const auto blend = [a](double f, double b) { return f * a + b * (1 - a); };
    const double lf = luminance(blend(fore.redF(), back.redF()), blend(fore.greenF(), back.greenF()),
                                blend(fore.blueF(), back.blueF()));
    const double lb = luminance(back.redF(), back.greenF(), back.blueF());
    // For example, white on black gives (1 + 0.05) / (0 + 0.05) = 21, the highest ratio possible,
    // and equal colours give 1.
    return (std::max(lf, lb) + 0.05) / (std::min(lf, lb) + 0.05);
}

// Every colour a text or symbol is drawn in reads on every surface it sits on, in each palette:
// texts at 4.5:1, symbols and tracks at 3:1.
TEST(Theme, EveryTextColourReadsOnEverySurface)
{
    const PalimorPalette palettes[] = {
        PalimorPalette::darkPalette(DarkPaletteKind::night),
        PalimorPalette::darkPalette(DarkPaletteKind::black),
        PalimorPalette::lightPalette(DarkPaletteKind::night),
        PalimorPalette::lightPalette(DarkPaletteKind::black),
    };
    for (const PalimorPalette &palette : palettes) {
        Theme theme(nullptr);
        theme.setPalette(palette, false);
        SCOPED_TRACE(palette.dark ? palette.background.name().toStdString() : "light");
        struct Case
        {
            const char *name;
            QColor colour;
            double needs;
        };
        const Case onPage[] = {
            {"text", theme.text(), 4.5},
            {"textDim", theme.textDim(), 4.5},
            {"hint", theme.hint(), 4.5},
            {"disabledText", theme.disabledText(), 4.5},
            {"accentText", theme.accentText(), 4.5},
            {"danger", theme.danger(), 4.5},
            {"warning", theme.warning(), 4.5},
            {"success", theme.success(), 4.5},
            {"rating", theme.rating(), 3},
            {"track", theme.track(), 3},
        };
        // Every page colour is checked against each of the three surfaces: background, panel and
        // card.
        for (const QColor &surface : {theme.background(), theme.panel(), theme.card()}) {
            for (const Case &c : onPage) {
                EXPECT_GE(contrast(c.colour, surface), c.needs)
                    << c.name << " " << c.colour.name(QColor::HexArgb).toStdString() << " on "
                    << surface.name().toStdString();
            }
        }
        // The hover fill of a row and a disabled control's fill lie under texts as well.
        const QColor card = theme.card();
        // Composites a translucent fill over the card into an opaque colour, because contrast
        // ignores the alpha of its background.
        const auto flatten = [&card](const QColor &fill) {
            const double a = fill.alphaF();
            return QColor::fromRgbF(float(fill.redF() * a + card.redF() * (1 - a)),
                                    float(fill.greenF() * a + card.greenF() * (1 - a)),
                                    float(fill.blueF() * a + card.blueF() * (1 - a)));
        };
        EXPECT_GE(contrast(theme.accentText(), flatten(theme.cardHover())), 4.5)
            << "accent text on a hover fill";
        EXPECT_GE(contrast(theme.disabledText(), flatten(theme.inputFill())), 4.5) << "a disabled control";
        const std::pair<QColor, QColor> fills[] = {
            {theme.onAccent(), theme.accentFill()},
            {theme.onAccent(), theme.dangerFill()},
            {theme.onSeriesTag(), theme.seriesTag()},
        };
        for (const auto &[fore, fill] : fills)
            EXPECT_GE(contrast(fore, fill), 4.5)
                << fore.name().toStdString() << " on " << fill.name().toStdString();
        // A disabled control must still look different from an enabled one: its text is dimmer.
        EXPECT_LT(contrast(theme.disabledText(), theme.card()), contrast(theme.text(), theme.card()) * 0.7);
    }
}

// The first palette is applied at once. After a switch, dark() takes the target's value at once
// while the colours only move. At 100 ms the background lies between the two lightnesses; by 300
// ms it has arrived, with more than two change signals along the way. Setting the same palette
// again emits nothing.
TEST(Theme, ANewPaletteFadesInOverTwoHundredMilliseconds)
{
    Theme theme(nullptr);
    const PalimorPalette light = PalimorPalette::lightPalette(DarkPaletteKind::night);
    const PalimorPalette dark = PalimorPalette::darkPalette(DarkPaletteKind::black);
    theme.setPalette(light);
    EXPECT_EQ(rgb(theme.background()), 0xFFF2F2F7u) << "the first palette shows at once";
    EXPECT_EQ(theme.fadeMs(), 200);

    int notifications = 0;
    QObject::connect(&theme, &Theme::coloursChanged, [&] { ++notifications; });
    theme.setPalette(dark);
    EXPECT_TRUE(theme.dark()) << "the target decides the brightness at once";
    EXPECT_NE(rgb(theme.background()), 0xFF000000u) << "the colours have not arrived yet";
    test_support::spinFor(100ms);
    const QColor halfway = theme.background();
    EXPECT_LT(halfway.lightnessF(), QColor::fromRgba(0xFFF2F2F7).lightnessF());
    EXPECT_GT(halfway.lightnessF(), 0.0) << "halfway through the fade";
    test_support::spinFor(200ms);
    EXPECT_EQ(rgb(theme.background()), 0xFF000000u);
    EXPECT_EQ(rgb(theme.panel()), 0xFF0B0B0Bu);
    EXPECT_GT(notifications, 2) << "the fade moves in steps";

    notifications = 0;
    theme.setPalette(dark);
    test_support::spinFor(20ms);
    EXPECT_EQ(notifications, 0) << "the same palette again changes nothing";
}

TEST(SystemColorScheme, PortalValuesThroughAnyWrapping)
{
    // Nests the value in QDBusVariant the given number of times, so the parser must unwrap any
    // depth of nesting.
    const auto wrapped = [](uint v, int times) {
        QVariant value = QVariant::fromValue(v);
        for (int i = 0; i < times; ++i)
            value = QVariant::fromValue(QDBusVariant(value));
        return value;
    };
    // Portal value 1 reads as dark and 2 as light, whatever the nesting. Value 0 and a non-numeric
    // string both give no preference.
    EXPECT_EQ(SystemColorScheme::fromPortalValue(wrapped(1, 0)), true);
    EXPECT_EQ(SystemColorScheme::fromPortalValue(wrapped(1, 2)), true);
    EXPECT_EQ(SystemColorScheme::fromPortalValue(wrapped(2, 1)), false);
    EXPECT_EQ(SystemColorScheme::fromPortalValue(wrapped(0, 2)), std::nullopt) << "no preference";
    EXPECT_EQ(SystemColorScheme::fromPortalValue(QVariant(QStringLiteral("dark"))), std::nullopt);
}

} // namespace

/*
 * Exposes the card rules and look to QML as a singleton: the invokables take the kind as an int,
 * as QML roles carry it, and the constant properties read the header's constants, so QML and C++
 * cards share each size and colour.
 */
#include "ui/widgets/media_card_rules_qml.h"

#include "core/models/enums.h"
#include "ui/widgets/media_card_rules.h"

#include <QQmlEngine>

namespace {

bool portrait(int kind)
{
    // The same portrait test as the rules' own, by an int because QML passes the kind role as a
    // number.
    return kind == int(MediaKind::movie) || kind == int(MediaKind::series);
}

} // namespace

MediaCardRules::MediaCardRules(QObject *parent)
    : QObject(parent)
{}

// Called by the QML engine to make the singleton; the instance has no parent.
MediaCardRules *MediaCardRules::create(QQmlEngine *, QJSEngine *)
{
    return new MediaCardRules();
}

QString MediaCardRules::initialsOf(const QString &name) const
{
    return media_card_rules::initialsOf(name);
}

double MediaCardRules::posterHeight(int kind, double width) const
{
    // A film 125 wide gives 187.5; a channel 155 wide gives about 93.9.
    return width * media_card_rules::posterRatio(portrait(kind));
}

QString MediaCardRules::iconOf(int kind) const
{
    return media_card_rules::iconOf(kind);
}

bool MediaCardRules::coversBox(int kind) const
{
    return portrait(kind);
}

double MediaCardRules::fallbackPixelSize(bool icon, double width, double height, int initialsLength) const
{
    // The int length widens to qsizetype; a length of 0 is treated as 1 by the rules.
    return media_card_rules::fallbackPixelSize(icon, width, height, initialsLength);
}

bool MediaCardRules::progressShown(double progress) const
{
    return media_card_rules::progressShown(progress);
}

double MediaCardRules::barFraction(double progress) const
{
    return media_card_rules::barFraction(progress);
}

double MediaCardRules::portraitRatio() const
{
    return media_card_rules::posterRatio(true);
}

QColor MediaCardRules::posterBoxColor() const
{
    // fromRgba keeps the QRgb's alpha, so the colours' transparency reaches QML.
    return QColor::fromRgba(media_card_rules::kPosterBoxColour);
}

QColor MediaCardRules::fallbackColor() const
{
    return QColor::fromRgba(media_card_rules::kFallbackColour);
}

double MediaCardRules::fallbackMargin() const
{
    return media_card_rules::kFallbackMargin;
}

double MediaCardRules::markMargin() const
{
    return media_card_rules::kMarkMargin;
}

double MediaCardRules::markSpacing() const
{
    return media_card_rules::kMarkSpacing;
}

double MediaCardRules::badgeHeight() const
{
    return media_card_rules::kBadgeHeight;
}

double MediaCardRules::badgeRadius() const
{
    return media_card_rules::kBadgeRadius;
}

double MediaCardRules::badgePadding() const
{
    return media_card_rules::kBadgePadding;
}

int MediaCardRules::badgePixelSize() const
{
    return media_card_rules::kBadgePixelSize;
}

QColor MediaCardRules::badgeColor() const
{
    return QColor::fromRgba(media_card_rules::kBadgeColour);
}

double MediaCardRules::barHeight() const
{
    return media_card_rules::kBarHeight;
}

double MediaCardRules::nameTop() const
{
    return media_card_rules::kNameTop;
}

int MediaCardRules::namePixelSize() const
{
    return media_card_rules::kNamePixelSize;
}

int MediaCardRules::nameLines() const
{
    return media_card_rules::kNameLines;
}

double MediaCardRules::nameLineHeight() const
{
    // Computed from the factor and size, 1.45 × 12 = 17.4, and CONSTANT since neither changes.
    return media_card_rules::nameLineHeight();
}

int MediaCardRules::extraPixelSize() const
{
    return media_card_rules::kExtraPixelSize;
}

double MediaCardRules::extraLineHeight() const
{
    return media_card_rules::extraLineHeight();
}

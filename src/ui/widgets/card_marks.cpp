/*
 * Draws a grid card's overlay marks as scene-graph nodes under one item. Each setter goes through
 * assign(), which emits marksChanged and schedules a repaint only when the value really changes; a
 * size change does the same. updatePaintNode() then rebuilds every child node from the current
 * fields. Bars become rectangle nodes, while the badge, glyphs and fallback text become image
 * nodes. Their pictures come from one process-wide cache, keyed by content and device pixel ratio,
 * and painted by a lambda when that key is asked for.
 */
#include "ui/widgets/card_marks.h"

#include "core/util/field_update.h"
#include "ui/widgets/media_card_rules.h"
#include "ui/widgets/shared_pictures.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace media_card_rules;

// Bold application font at a whole pixel size, used for the year badge and for initials.
QFont appFont(int pixelSize, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Only the family and size are set: an icon is drawn by writing its name as text in this family.
QFont iconFont(const QString &family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// The pictures of the marks, painted once for each content and scale and shared by every card of
// every window, held to 4 MB.
SharedPictures &pictures()
{
    static SharedPictures shared(4 * 1024 * 1024);
    return shared;
}

QImage blank(QSizeF logical, qreal dpr)
{
    QImage image(std::max(1, int(std::ceil(logical.width() * dpr))),
                 std::max(1, int(std::ceil(logical.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// A text in the middle of a box of the given size.
void drawCentred(QImage &image, QSizeF box, const QFont &font, const QColor &colour, const QString &text)
{
    // The painter lives only for this call, so it ends before the image is returned or painted
    // again.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(QPointF(0, 0), box), Qt::AlignCenter | Qt::TextSingleLine, text);
}

QSizeF glyphBox(const QFont &font, const QString &name)
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(name), metrics.height()};
}

// Four significant digits: 1.25 and 2 give "1.25" and "2", so each scale gets its own picture.
QString scaleKey(qreal dpr)
{
    return QString::number(dpr, 'g', 4);
}

double badgeWidth(const QString &year)
{
    // Only the width follows the text; the badge's height is the fixed kBadgeHeight.
    return QFontMetricsF(appFont(kBadgePixelSize, true)).horizontalAdvance(year) + kBadgePadding;
}

QImage badgePicture(const QString &year, qreal dpr)
{
    return pictures().get(QStringLiteral("badge|") + year + u'|' + scaleKey(dpr), [&] {
        const QSizeF box(badgeWidth(year), kBadgeHeight);
        QImage image = blank(box, dpr);
        {
            // Scoped so this painter ends before drawCentred opens its own on the same image.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(kBadgeColour));
            painter.drawRoundedRect(QRectF(QPointF(0, 0), box), kBadgeRadius, kBadgeRadius);
        }
        drawCentred(image, box, appFont(kBadgePixelSize, true), Qt::white, year);
        return image;
    });
}

QImage glyphPicture(const QString &family, const QString &name, qreal dpr)
{
    // The colour is always white, so only family, name and scale tell pictures apart.
    return pictures().get(QStringLiteral("glyph|") + family + u'|' + name + u'|' + scaleKey(dpr), [&] {
        const QFont font = iconFont(family, kGlyphSize);
        const QSizeF box = glyphBox(font, name);
        QImage image = blank(box, dpr);
        drawCentred(image, box, font, Qt::white, name);
        return image;
    });
}

QImage seenPicture(const QString &family, const QColor &accent, qreal dpr)
{
    return pictures().get(
        QStringLiteral("seen|") + family + u'|' + accent.name(QColor::HexArgb) + u'|' + scaleKey(dpr), [&] {
            const QSizeF box(kSeenSize, kSeenSize);
            QImage image = blank(box, dpr);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(accent);
                painter.drawEllipse(QRectF(QPointF(0, 0), box));
            }
            drawCentred(image, box, iconFont(family, kGlyphSize), Qt::white, QStringLiteral("check"));
            return image;
        });
}

// The fallback's text alone, as wide as it runs and one line high: it is drawn in the middle of
// the box, so one picture serves boxes of every size.
QImage fallbackPicture(const QString &text, bool icon, const QString &family, double pixelSize, qreal dpr)
{
    // Text sizes are whole pixels, as the toolkit's are.
    const int size = std::max(1, int(std::lround(pixelSize)));
    // The family only matters for icons, so initials in any icon family share one picture.
    const QString key = QStringLiteral("fallback|") + text + u'|' + (icon ? family : QString()) + u'|' +
                        QString::number(size) + u'|' + scaleKey(dpr);
    return pictures().get(key, [&] {
        const QFont font = icon ? iconFont(family, size) : appFont(size, true);
        const QSizeF box = glyphBox(font, text);
        QImage image = blank(box, dpr);
        drawCentred(image, box, font, QColor::fromRgba(kFallbackColour), text);
        return image;
    });
}

// Placed on whole device pixels, so the pictures stay sharp.
double onPixels(double logical, qreal dpr)
{
    // Snaps to the device pixel grid: 10.3 at ratio 1.5 becomes round(15.45) / 1.5 = 10.
    return std::round(logical * dpr) / dpr;
}

} // namespace

CardMarks::CardMarks(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode().
    setFlag(ItemHasContents);
}

template <typename T>
void CardMarks::assign(T &field, const T &value)
{
    // The change only counts when field_update::assign reports one. Every property shares
    // marksChanged, so the derived read-only properties refresh as well.
    if (!field_update::assign(field, value))
        return;
    Q_EMIT marksChanged();
    update();
}

void CardMarks::setYear(const QString &year)
{
    assign(m_year, year);
}
void CardMarks::setFavourite(bool favourite)
{
    assign(m_favourite, favourite);
}
void CardMarks::setWatched(bool watched)
{
    assign(m_watched, watched);
}
void CardMarks::setProgress(double progress)
{
    assign(m_progress, progress);
}
void CardMarks::setOnAir(bool onAir)
{
    assign(m_onAir, onAir);
}
void CardMarks::setProgrammeProgress(double progress)
{
    assign(m_programmeProgress, progress);
}
void CardMarks::setFallback(bool fallback)
{
    assign(m_fallback, fallback);
}
void CardMarks::setInitials(const QString &initials)
{
    assign(m_initials, initials);
}
void CardMarks::setFallbackIcon(const QString &icon)
{
    assign(m_fallbackIcon, icon);
}
void CardMarks::setIconFamily(const QString &family)
{
    assign(m_iconFamily, family);
}
void CardMarks::setAccent(const QColor &accent)
{
    assign(m_accent, accent);
}

bool CardMarks::barShown() const
{
    return m_onAir || progressShown(m_progress);
}

double CardMarks::barFraction() const
{
    // On air, the bar follows the programme's progress instead of the item's own.
    return media_card_rules::barFraction(m_onAir ? m_programmeProgress : m_progress);
}

QString CardMarks::fallbackText() const
{
    if (!m_fallback)
        return {};
    // The fallback is the icon's name when there are no initials; empty when the fallback is off.
    return fallbackIsIcon() ? m_fallbackIcon : m_initials;
}

double CardMarks::fallbackPixelSize() const
{
    // The size depends on the box and the number of initials, so it changes with geometry.
    return media_card_rules::fallbackPixelSize(fallbackIsIcon(), width(), height(), m_initials.size());
}

void CardMarks::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change matters: bar width, centring and fallback size depend on it, not on
    // position.
    if (newGeometry.size() != oldGeometry.size()) {
        Q_EMIT marksChanged();
        update();
    }
}

QSGNode *CardMarks::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *w = window();
    if (!w) {
        // With no window there is nothing to create nodes with, so the old tree is dropped.
        delete old;
        return nullptr;
    }
    QSGNode *root = old ? old : new QSGNode;
    // The whole tree is rebuilt on each call instead of patching nodes, so the order below is the
    // drawing order.
    while (QSGNode *child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    const qreal dpr = w->effectiveDevicePixelRatio();
    const double width = this->width();
    const double height = this->height();
    const auto addRect = [&](QRectF rect, const QColor &colour) {
        QSGRectangleNode *node = w->createRectangleNode();
        node->setRect(rect);
        node->setColor(colour);
        root->appendChildNode(node);
    };
    const auto addPicture = [&](const QImage &image, QPointF at) {
        QSGImageNode *node = w->createImageNode();
        node->setTexture(w->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas));
        // The node owns its texture, so the texture is freed along with the node on the next
        // rebuild.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // Only the origin is snapped; the size is the picture's logical size, so it is drawn 1:1
        // with device pixels.
        node->setRect(
            QRectF(QPointF(onPixels(at.x(), dpr), onPixels(at.y(), dpr)), image.deviceIndependentSize()));
        root->appendChildNode(node);
    };

    // Boxes of 16 logical pixels or less in either side get no fallback.
    if (m_fallback && width > 16 && height > 16) {
        const QImage text =
            fallbackPicture(fallbackText(), fallbackIsIcon(), m_iconFamily, fallbackPixelSize(), dpr);
        const QSizeF size = text.deviceIndependentSize();
        addPicture(text, QPointF((width - size.width()) / 2, (height - size.height()) / 2));
    }
    if (trackShown())
        addRect(QRectF(0, height - kBarHeight, width, kBarHeight), QColor::fromRgba(kTrackColour));
    if (barShown() && barWidth() > 0)
        addRect(QRectF(barX(), height - kBarHeight, barWidth(), kBarHeight), m_accent);
    // Marks run left to right from the margin: the badge, then the heart after the badge's width
    // and spacing.
    double x = kMarkMargin;
    if (yearShown()) {
        const QImage badge = badgePicture(m_year, dpr);
        addPicture(badge, QPointF(x, kMarkMargin));
        x += badge.deviceIndependentSize().width() + kMarkSpacing;
    }
    if (m_favourite)
        addPicture(glyphPicture(m_iconFamily, QStringLiteral("favorite"), dpr), QPointF(x, kMarkMargin));
    if (m_watched)
        addPicture(seenPicture(m_iconFamily, m_accent, dpr),
                   QPointF(width - kMarkMargin - kSeenSize, kMarkMargin));
    return root;
}

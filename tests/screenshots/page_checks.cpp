#include "page_checks.h"

#include "core/l10n/text_table.h"
#include "ui/widgets/text_role.h"

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace screenshots {

using namespace Qt::StringLiterals;

namespace {

// Text of this size and more needs 3:1; smaller text 4.5:1. Icons, switches and focus rings 3:1.
constexpr double kLargeTextPx = 18;
constexpr double kTextRatio = 4.5;
constexpr double kLargeRatio = 3.0;
// What the grabbed pixels' rounding may take off a figure.
constexpr double kRoundingSlack = 0.02;
// A part of a text this thin may be cut or covered without harm (anti-aliasing, a descender's tip).
constexpr double kCutSlackPx = 1.5;

// --- Names -----------------------------------------------------------------------------------

// "ShellTab" for a type written in QML, "Text" for QQuickText.
QString typeNameOf(const QMetaObject *meta)
{
    const QString name = QString::fromLatin1(meta->className());
    for (const QString &mark : {u"_QMLTYPE_"_s, u"_QML_"_s}) {
        if (const qsizetype at = name.indexOf(mark); at > 0)
            return name.left(at);
    }
    return name.startsWith(u"QQuick"_s) ? name.mid(6) : name;
}

bool writtenInQml(const QMetaObject *meta)
{
    const QString name = QString::fromLatin1(meta->className());
    return name.contains(u"_QMLTYPE_"_s) || name.contains(u"_QML_"_s);
}

// The item is of the QML type `name` or a type made from it.
bool isOfType(const QObject *item, const QString &name)
{
    for (const QMetaObject *meta = item->metaObject(); meta; meta = meta->superClass()) {
        if (writtenInQml(meta) && typeNameOf(meta) == name)
            return true;
    }
    return false;
}

// The item and the named or QML-written items around it, outermost first.
QString describe(const QQuickItem *item)
{
    QStringList parts;
    for (const QQuickItem *it = item; it && parts.size() < 4; it = it->parentItem()) {
        const bool named = !it->objectName().isEmpty();
        if (it != item && !named && !writtenInQml(it->metaObject()))
            continue;
        const QString type = typeNameOf(it->metaObject());
        parts.prepend(named ? type + u'#' + it->objectName() : type);
    }
    return parts.join(u" › "_s);
}

QString shortened(const QString &text)
{
    QString flat = text.simplified();
    return flat.size() > 70 ? flat.left(69) + u'…' : flat;
}

QString ratioText(double ratio)
{
    return QString::number(std::floor(ratio * 100) / 100, 'f', 2) + u":1"_s;
}

QString colourText(QRgb rgb)
{
    return QColor(rgb).name();
}

// --- Words -----------------------------------------------------------------------------------

// The words of a text, lower-cased: runs of letters and digits.
QStringList wordsOf(QStringView text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word.toLower());
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word.toLower());
    return words;
}

// The parts of a table text between its placeholders ("%d", "%s", "%.1f").
QStringList piecesOf(QStringView text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        qsizetype j = i + 1;
        while (j < text.size() && (text[j].isDigit() || text[j] == u'.'))
            ++j;
        if (j < text.size() && (text[j] == u'd' || text[j] == u's' || text[j] == u'f')) {
            pieces.append(text.mid(start, i - start).toString());
            start = j + 1;
            i = j;
        }
    }
    pieces.append(text.mid(start).toString());
    return pieces;
}

qsizetype letterCount(const QStringList &words)
{
    qsizetype letters = 0;
    for (const QString &w : words) {
        for (const QChar c : w)
            letters += c.isLetter() ? 1 : 0;
    }
    return letters;
}

bool containsRun(const QStringList &words, const QStringList &run)
{
    for (qsizetype i = 0; i + run.size() <= words.size(); ++i) {
        if (std::equal(run.begin(), run.end(), words.begin() + i))
            return true;
    }
    return false;
}

// --- Colours ---------------------------------------------------------------------------------

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// `colour` at `alpha` over `under`, blended as the scene graph blends (in sRGB values).
QRgb over(QRgb colour, double alpha, QRgb under)
{
    const auto mix = [alpha](int a, int b) { return int(std::lround(alpha * a + (1 - alpha) * b)); };
    return qRgb(mix(qRed(colour), qRed(under)), mix(qGreen(colour), qGreen(under)),
                mix(qBlue(colour), qBlue(under)));
}

// The most common colour of some pixels.
QRgb commonest(const QList<QRgb> &pixels)
{
    QHash<QRgb, int> counts;
    QRgb best = pixels.isEmpty() ? qRgb(0, 0, 0) : pixels.constFirst();
    int most = 0;
    for (const QRgb p : pixels) {
        const int n = ++counts[p | 0xFF000000u];
        if (n > most) {
            most = n;
            best = p | 0xFF000000u;
        }
    }
    return best;
}

// --- The items on screen ---------------------------------------------------------------------

// A rectangle that cuts what lies inside an item: a clipping item's bounds, or the viewport of a
// list or page that scrolls (which clips or not, what lies past it is scrolled away).
struct Bound
{
    QRectF rect;
    const QQuickItem *by = nullptr;
    // Where the content goes on past the edge (it scrolls there): a cut there is no fault.
    bool moreLeft = false, moreRight = false, moreAbove = false, moreBelow = false;
};

struct Shown
{
    QQuickItem *item = nullptr;
    int order = 0;
    double opacity = 1;
    QList<Bound> bounds;
    // The overlay's layer the item lies in: -1 for the page, else the index of its popup or dimmer.
    int layer = -1;
};

Bound boundOf(const QQuickItem *item)
{
    Bound b;
    b.rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    b.by = item;
    if (item->inherits("QQuickFlickable")) {
        const double x = item->property("contentX").toDouble();
        const double y = item->property("contentY").toDouble();
        const double ox = item->property("originX").toDouble();
        const double oy = item->property("originY").toDouble();
        const double cw = item->property("contentWidth").toDouble();
        const double ch = item->property("contentHeight").toDouble();
        b.moreLeft = x > ox + 0.5;
        b.moreRight = x + item->width() < ox + cw - 0.5;
        b.moreAbove = y > oy + 0.5;
        b.moreBelow = y + item->height() < oy + ch - 0.5;
    }
    return b;
}

bool scrolls(const QQuickItem *item)
{
    if (!item->inherits("QQuickFlickable"))
        return false;
    return item->property("contentWidth").toDouble() > item->width() + 1 ||
           item->property("contentHeight").toDouble() > item->height() + 1;
}

// Every item drawn, in the order the scene graph draws them (children below zero first, then the
// item, then its other children, each by z).
void collect(QQuickItem *item, Shown state, int layer, QList<Shown> &out, const QQuickItem *overlay)
{
    if (!item->isVisible() || item->opacity() <= 0.001)
        return;
    state.item = item;
    state.opacity *= item->opacity();
    if (layer >= 0)
        state.layer = layer;
    if (item->clip() || scrolls(item))
        state.bounds.append(boundOf(item));
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    const auto visitChild = [&](int index) {
        QQuickItem *child = children.at(index);
        const int childLayer = item == overlay ? index : -1;
        collect(child, state, childLayer, out, overlay);
    };
    qsizetype i = 0;
    for (; i < children.size() && children.at(i)->z() < 0; ++i)
        visitChild(int(i));
    state.order = int(out.size());
    out.append(state);
    for (; i < children.size(); ++i)
        visitChild(int(i));
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput");
}

QString textOf(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") ? item->property("displayText").toString()
                                             : item->property("text").toString();
}

bool isIcon(const QQuickItem *item)
{
    return item->property("font").value<QFont>().family().startsWith(u"Material Icons"_s);
}

double pixelSizeOf(const QQuickItem *item)
{
    const QFont font = item->property("font").value<QFont>();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// Where the glyphs of a text stand, in the item's coordinates.
QRectF glyphRect(const QQuickItem *item)
{
    const double cw = item->property("contentWidth").toDouble();
    const double ch = item->property("contentHeight").toDouble();
    const double left = item->property("leftPadding").toDouble();
    const double right = item->property("rightPadding").toDouble();
    const double top = item->property("topPadding").toDouble();
    const double bottom = item->property("bottomPadding").toDouble();
    const double w = item->width() - left - right;
    const double h = item->height() - top - bottom;
    const int hAlign = item->property("effectiveHorizontalAlignment").toInt();
    const int vAlign = item->property("verticalAlignment").toInt();
    double x = left;
    if (item->inherits("QQuickTextInput")) {
        // An input scrolls its text inside itself: no more than its own box shows.
        const double shown = std::min(cw, w);
        if (hAlign & Qt::AlignRight)
            x = left + w - shown;
        else if (hAlign & Qt::AlignHCenter)
            x = left + (w - shown) / 2;
        double y = top;
        if (vAlign & Qt::AlignBottom)
            y = top + h - std::min(ch, h);
        else if (vAlign & Qt::AlignVCenter)
            y = top + (h - std::min(ch, h)) / 2;
        return QRectF(x, y, shown, std::min(ch, h));
    }
    if (hAlign & Qt::AlignRight)
        x = left + w - cw;
    else if (hAlign & Qt::AlignHCenter)
        x = left + (w - cw) / 2;
    double y = top;
    if (vAlign & Qt::AlignBottom)
        y = top + h - ch;
    else if (vAlign & Qt::AlignVCenter)
        y = top + (h - ch) / 2;
    return QRectF(x, y, cw, ch);
}

// An effect that draws `item` itself, masked or blurred: the item is its source (or lies inside it).
bool drawsAsSource(const QQuickItem *effect, const QQuickItem *item)
{
    for (const QQuickItem *it = effect; it && it != item; it = it->parentItem()) {
        const auto *source = qobject_cast<const QQuickItem *>(it->property("source").value<QObject *>());
        // A layer's effect draws the layer's texture of its item.
        if (source && source->inherits("QQuickShaderEffectSource"))
            source = source->property("sourceItem").value<QQuickItem *>();
        if (source && (source == item || source->isAncestorOf(item)))
            return true;
        if (!it->inherits("QQuickShaderEffect") && !writtenInQml(it->metaObject()))
            break;
    }
    return false;
}

// What an item covers when it is drawn, in the scene, or an empty rectangle when it draws nothing
// that hides what lies under it (a frame that only tints, an empty item).
QList<QRectF> coverOf(const Shown &s)
{
    const QQuickItem *item = s.item;
    if (!(item->flags() & QQuickItem::ItemHasContents))
        return {};
    const auto scene = [item](const QRectF &r) { return item->mapRectToScene(r); };
    const QRectF whole(0, 0, item->width(), item->height());
    // A tint this faint leaves what lies under it readable; its colour counts in the contrast.
    constexpr double kTint = 0.35;
    if (isText(item)) {
        if (textOf(item).isEmpty())
            return {};
        const QColor c = item->property("color").value<QColor>();
        return c.alphaF() * s.opacity < kTint ? QList<QRectF>{} : QList<QRectF>{scene(glyphRect(item))};
    }
    if (item->inherits("QQuickRectangle")) {
        const QColor fill = item->property("color").value<QColor>();
        const bool gradient =
            !item->property("gradient").isNull() && item->property("gradient").value<QObject *>() != nullptr;
        if (gradient || fill.alphaF() * s.opacity >= kTint)
            return {scene(whole)};
        const QObject *border = item->property("border").value<QObject *>();
        const double bw = border ? border->property("width").toDouble() : 0;
        const QColor bc = border ? border->property("color").value<QColor>() : QColor();
        if (bw <= 0 || bc.alphaF() * s.opacity < kTint)
            return {};
        const double w = item->width(), h = item->height();
        return {scene({0, 0, w, bw}), scene({0, h - bw, w, bw}), scene({0, 0, bw, h}),
                scene({w - bw, 0, bw, h})};
    }
    if (s.opacity < kTint)
        return {};
    if (item->inherits("QQuickImageBase")) {
        if (item->property("status").toInt() != 1)
            return {};
        const double pw = item->property("paintedWidth").toDouble();
        const double ph = item->property("paintedHeight").toDouble();
        if (pw > 0 && ph > 0 && pw <= item->width() && ph <= item->height())
            return {scene({(item->width() - pw) / 2, (item->height() - ph) / 2, pw, ph})};
    }
    return {scene(whole)};
}

// A page's bar over the top of a list that has scrolled on beneath it: what lies under the bar
// has scrolled away, as past a list's edge. The bar is an item outside the list whose drawing
// starts at the list's top and ends within the band a top bar takes.
constexpr double kTopBarBand = 96;
bool underBarOfScrolledList(const QList<Bound> &bounds, const QQuickItem *coverer, const QList<QRectF> &rects)
{
    for (const Bound &b : bounds) {
        if (!b.moreAbove || !b.by || b.by->isAncestorOf(coverer))
            continue;
        const bool inBand = std::all_of(rects.cbegin(), rects.cend(), [&b](const QRectF &r) {
            return r.top() >= b.rect.top() - kCutSlackPx && r.bottom() <= b.rect.top() + kTopBarBand;
        });
        if (inBand)
            return true;
    }
    return false;
}

// The part of `rect` inside every bound.
QRectF visiblePart(const QRectF &rect, const QList<Bound> &bounds, const QRectF &window)
{
    QRectF r = rect & window;
    for (const Bound &b : bounds)
        r &= b.rect;
    return r;
}

// How a text is cut by what bounds it: empty when it is not, or only where its list scrolls on.
QString cutBy(QRectF glyphs, const QList<Bound> &bounds, const QRectF &window)
{
    // What lies past the edge of a list that scrolls on there is scrolled away, whatever else
    // stands beyond that edge (the bar a page scrolls under, the window's end).
    for (const Bound &b : bounds) {
        if (b.moreLeft)
            glyphs.setLeft(std::max(glyphs.left(), b.rect.left()));
        if (b.moreRight)
            glyphs.setRight(std::min(glyphs.right(), b.rect.right()));
        if (b.moreAbove)
            glyphs.setTop(std::max(glyphs.top(), b.rect.top()));
        if (b.moreBelow)
            glyphs.setBottom(std::min(glyphs.bottom(), b.rect.bottom()));
    }
    if (glyphs.width() <= kCutSlackPx || glyphs.height() <= kCutSlackPx)
        return {};
    QString found;
    const auto check = [&](const Bound &b, bool isWindow) {
        const QRectF &r = b.rect;
        const bool left = glyphs.left() < r.left() - kCutSlackPx && !b.moreLeft;
        const bool right = glyphs.right() > r.right() + kCutSlackPx && !b.moreRight;
        const bool top = glyphs.top() < r.top() - kCutSlackPx && !b.moreAbove;
        const bool bottom = glyphs.bottom() > r.bottom() + kCutSlackPx && !b.moreBelow;
        // Wholly past a bound it is out of sight, not cut (a row scrolled away, a hidden part).
        if (!(glyphs & r).isValid() || (glyphs & r).isEmpty())
            return;
        if ((left || right || top || bottom) && found.isEmpty()) {
            QStringList sides;
            if (left)
                sides << u"left"_s;
            if (right)
                sides << u"right"_s;
            if (top)
                sides << u"top"_s;
            if (bottom)
                sides << u"bottom"_s;
            found = (isWindow ? u"runs out of the window"_s : u"cut by "_s + describe(b.by)) + u" at the "_s +
                    sides.join(u'/') + u" (text "_s + QString::number(glyphs.width(), 'f', 0) + u"×"_s +
                    QString::number(glyphs.height(), 'f', 0) + u" px, room "_s +
                    QString::number((glyphs & r).width(), 'f', 0) + u"×"_s +
                    QString::number((glyphs & r).height(), 'f', 0) + u" px)"_s;
        }
    };
    for (const Bound &b : bounds) {
        // A list that does not clip cuts nothing; what lies past it is out of its sight only.
        if (b.by->clip())
            check(b, false);
    }
    check(Bound{.rect = window}, true);
    return found;
}

QRect pixelsOf(const QRectF &scene, const QImage &image)
{
    const double dpr = image.devicePixelRatio();
    const QRectF r(scene.x() * dpr, scene.y() * dpr, scene.width() * dpr, scene.height() * dpr);
    return r.toAlignedRect() & image.rect();
}

struct Measured
{
    // The ratio most of the text stands at: the tenth percentile over its pixels.
    double design = 21;
    // The strongest ratio the drawn pixels show, and the one they would show as designed.
    double drawn = 1;
    double designedPeak = 1;
    // The commonest colour behind the text, and the one behind it where it stands at `design`.
    QRgb background = 0;
    QRgb weakest = 0;
};

Measured measureText(const QImage &shown, const QImage &hidden, const QRect &px, const QColor &colour,
                     double opacity, std::optional<QColor> outline)
{
    Measured m;
    QList<std::pair<double, QRgb>> ratios;
    QList<QRgb> under;
    const double alpha = colour.alphaF() * opacity;
    for (int y = px.top(); y <= px.bottom(); ++y) {
        for (int x = px.left(); x <= px.right(); ++x) {
            const QRgb b = hidden.pixel(x, y);
            const QRgb e = over(colour.rgb(), alpha, b);
            double r = PageChecks::contrast(e, b);
            if (outline)
                r = std::max(r,
                             PageChecks::contrast(e, over(outline->rgb(), outline->alphaF() * opacity, b)));
            ratios.append({r, b});
            under.append(b);
            m.designedPeak = std::max(m.designedPeak, r);
            m.drawn = std::max(m.drawn, PageChecks::contrast(shown.pixel(x, y), b));
        }
    }
    if (ratios.isEmpty())
        return m;
    std::sort(ratios.begin(), ratios.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::tie(m.design, m.weakest) = ratios.at(ratios.size() / 10);
    m.background = commonest(under);
    return m;
}

// The colours a control draws and the page around it: the commonest of a band inside its box
// against the commonest of a band just outside it.
double controlContrast(const QImage &image, const QRectF &sceneBox, double inset, QRgb *inside, QRgb *around)
{
    const QRect box = pixelsOf(sceneBox, image);
    const int radius = std::min(box.width(), box.height()) / 2;
    QList<QRgb> in, out;
    QHash<QRgb, int> counts;
    for (int x = box.left() + radius; x <= box.right() - radius; ++x) {
        for (const int y : {box.top() - 3, box.top() - 2, box.bottom() + 2, box.bottom() + 3}) {
            if (image.rect().contains(x, y))
                out.append(image.pixel(x, y));
        }
        for (int y = box.top() + int(inset); y <= box.bottom() - int(inset); ++y)
            in.append(image.pixel(x, y) | 0xFF000000u);
    }
    if (in.isEmpty() || out.isEmpty())
        return 21;
    const QRgb page = commonest(out);
    // The two colours the control shows most (a track and its knob, a ring and the one inside).
    for (const QRgb p : in)
        ++counts[p];
    QList<std::pair<int, QRgb>> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.append({it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    double best = 1;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, ranked.size()); ++i) {
        // A colour of a few stray pixels (anti-aliasing) does not make a control visible.
        if (ranked.at(i).first * 10 < int(in.size()))
            continue;
        const double r = PageChecks::contrast(ranked.at(i).second, page);
        if (r > best) {
            best = r;
            if (inside)
                *inside = ranked.at(i).second;
        }
    }
    if (around)
        *around = page;
    return best;
}

// A focus ring: the colours of its band (a dark line just outside the control's bounds, a white
// ring and an accent one inside them) against the pixels just outside the dark line, along the
// middle of its top and bottom edges.
double ringContrast(const QImage &image, const QRectF &sceneBox, QRgb *ring, QRgb *around)
{
    const QRect box = pixelsOf(sceneBox, image);
    QList<QRgb> band, out;
    const int inset = std::min(14, box.width() / 3);
    for (int x = box.left() + inset; x <= box.right() - inset; ++x) {
        for (int d = -2; d < 6; ++d) {
            for (const int y : {box.top() + d, box.bottom() - d}) {
                if (image.rect().contains(x, y))
                    band.append(image.pixel(x, y) | 0xFF000000u);
            }
        }
        for (const int y : {box.top() - 4, box.top() - 5, box.bottom() + 4, box.bottom() + 5}) {
            if (image.rect().contains(x, y))
                out.append(image.pixel(x, y));
        }
    }
    if (out.isEmpty() || band.isEmpty())
        return 21;
    const QRgb page = commonest(out);
    QHash<QRgb, int> counts;
    for (const QRgb p : band)
        ++counts[p];
    double best = 1;
    QRgb shown = page;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // A ring's colour covers a part of its band (the dark line and the inner ring two pixels
        // of eight each); a few pixels are anti-aliasing.
        if (it.value() * 100 < 10 * int(band.size()))
            continue;
        const double r = PageChecks::contrast(it.key(), page);
        if (r > best) {
            best = r;
            shown = it.key();
        }
    }
    if (ring)
        *ring = shown;
    if (around)
        *around = page;
    return best;
}

// A mark or two of punctuation ("·", ":") covers no pixel whole: what is drawn of it says nothing.
bool tooThinToMeasure(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool elidesByDesign(const QQuickItem *item)
{
    const TextRole *role = TextRole::of(item);
    return role && role->elides();
}

bool showsData(const QQuickItem *item)
{
    const TextRole *role = TextRole::of(item);
    return role && role->fromData();
}

} // namespace

PageChecks::PageChecks()
{
    // The phrases of each language's column, and the words either language uses at all.
    QList<QStringList> all[2];
    QList<std::pair<QStringList, QString>> candidates[2];
    for (const text_table::Row &row : text_table::rows()) {
        const QStringView texts[2] = {row.spanish, row.english};
        for (int lang = 0; lang < 2; ++lang) {
            for (const QString &piece : piecesOf(texts[lang])) {
                const QStringList words = wordsOf(piece);
                if (words.isEmpty())
                    continue;
                all[lang].append(words);
                if (texts[0] != texts[1])
                    candidates[lang].append({words, piece.trimmed()});
            }
        }
    }
    for (int lang = 0; lang < 2; ++lang) {
        QSet<QString> seen;
        for (const auto &[words, text] : candidates[lang]) {
            // Too short to tell one language from the other ("de", "No", "Sí").
            if (letterCount(words) < 4)
                continue;
            const QString key = words.join(u' ');
            if (seen.contains(key))
                continue;
            seen.insert(key);
            // A phrase the other language's column holds as well is no sign of either.
            const bool shared =
                std::any_of(all[1 - lang].cbegin(), all[1 - lang].cend(),
                            [&](const QStringList &other) { return containsRun(other, words); });
            if (!shared)
                m_only[lang][words.constFirst()].append(Phrase{words, text});
        }
    }
}

QString PageChecks::otherLanguagePhrase(const QString &text, AppLanguage language) const
{
    const int other = language == AppLanguage::english ? 0 : 1;
    // What a text quotes is a name, as the lists give it: «Lista lenta», “Películas”.
    QString own;
    int quoted = 0;
    for (const QChar c : text) {
        if (c == u'«' || c == u'“')
            ++quoted;
        else if ((c == u'»' || c == u'”') && quoted > 0)
            --quoted;
        else if (quoted == 0)
            own.append(c);
    }
    const QStringList words = wordsOf(own);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const auto found = m_only[other].constFind(words.at(i));
        if (found == m_only[other].cend())
            continue;
        for (const Phrase &phrase : *found) {
            if (i + phrase.words.size() <= words.size() &&
                std::equal(phrase.words.begin(), phrase.words.end(), words.begin() + i))
                return phrase.text;
        }
    }
    return {};
}

double PageChecks::contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<Finding> PageChecks::run(QQuickWindow &window, AppLanguage language, const QImage &shown,
                               const std::function<QImage()> &grabHidden) const
{
    QList<Finding> findings;
    const QRectF windowRect(0, 0, window.width(), window.height());

    const QQuickItem *overlay = nullptr;
    for (const QQuickItem *child : window.contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay"))
            overlay = child;
    }

    QList<Shown> drawn;
    collect(window.contentItem(), Shown{}, -1, drawn, overlay);

    // The overlay's layers: popups, and the dimmers of modal dialogs that hide what lies below.
    int lastDimmer = -1;
    QList<std::pair<int, QRectF>> popups;
    if (overlay) {
        const QList<QQuickItem *> layers = [&] {
            QList<QQuickItem *> l = overlay->childItems();
            std::stable_sort(l.begin(), l.end(),
                             [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
            return l;
        }();
        for (int i = 0; i < layers.size(); ++i) {
            if (!layers.at(i)->isVisible())
                continue;
            if (layers.at(i)->inherits("QQuickPopupItem"))
                popups.append({i, layers.at(i)->mapRectToScene(
                                      QRectF(0, 0, layers.at(i)->width(), layers.at(i)->height()))});
            else
                lastDimmer = std::max(lastDimmer, i);
        }
    }

    // The items that can hide a text, and the texts.
    QList<std::pair<const Shown *, QList<QRectF>>> covers;
    QList<const Shown *> texts;
    for (const Shown &s : drawn) {
        QList<QRectF> cover = coverOf(s);
        if (!cover.isEmpty())
            covers.append({&s, cover});
        if (isText(s.item) && !textOf(s.item).trimmed().isEmpty() &&
            s.item->property("color").value<QColor>().alphaF() > 0.01)
            texts.append(&s);
    }

    struct Pending
    {
        const Shown *shown;
        QRectF visible;
        double threshold;
        QString kind;
    };
    QList<Pending> toMeasure;

    for (const Shown *s : texts) {
        QQuickItem *item = s->item;
        const QString text = textOf(item);
        const bool icon = isIcon(item);
        const bool input = item->inherits("QQuickTextInput");
        const QString where = describe(item);
        const QString label = icon ? u"icon “"_s + text + u"”"_s : shortened(text);
        const bool behindDialog = s->layer < lastDimmer;

        // Cut: an ellipsis, a bound, the window.
        const QRectF glyphs = item->mapRectToScene(glyphRect(item));
        if (!input && !elidesByDesign(item)) {
            if (item->property("truncated").toBool()) {
                findings.append({u"cut"_s, where, label,
                                 u"ends in an ellipsis (needs "_s +
                                     QString::number(item->implicitWidth(), 'f', 0) + u" px, has "_s +
                                     QString::number(item->width(), 'f', 0) + u" px)"_s});
            } else if (!behindDialog) {
                if (const QString cut = cutBy(glyphs, s->bounds, windowRect); !cut.isEmpty())
                    findings.append({u"cut"_s, where, label, cut});
            }
        }
        const QRectF visible = visiblePart(glyphs, s->bounds, windowRect);
        const bool inSight = visible.width() > kCutSlackPx && visible.height() > kCutSlackPx;
        // A text scrolled half out of sight is measured once it is scrolled in.
        bool whole = inSight && visible.width() * visible.height() >= 0.9 * glyphs.width() * glyphs.height();

        // Drawn over by an item of its own layer (what a popup covers, it covers by design).
        if (inSight && !behindDialog) {
            const double area = visible.width() * visible.height();
            for (const auto &[coverer, rects] : covers) {
                if (coverer->order <= s->order || coverer->layer != s->layer ||
                    item->isAncestorOf(coverer->item) || drawsAsSource(coverer->item, item))
                    continue;
                // The same glyphs again in their place (an icon drawn over in another colour).
                if (isText(coverer->item) && textOf(coverer->item) == text) {
                    const QRectF other = coverer->item->mapRectToScene(glyphRect(coverer->item));
                    if ((other.center() - glyphs.center()).manhattanLength() < 2 &&
                        std::abs(other.width() - glyphs.width()) < 2)
                        continue;
                }
                if (underBarOfScrolledList(s->bounds, coverer->item, rects)) {
                    // Partly scrolled under the bar: measured once it is scrolled out again.
                    const bool under = std::any_of(rects.cbegin(), rects.cend(), [&visible](const QRectF &r) {
                        return r.intersects(visible);
                    });
                    whole = whole && !under;
                    continue;
                }
                double hidden = 0;
                for (const QRectF &r : rects) {
                    const QRectF part = visiblePart(r, coverer->bounds, windowRect) & visible;
                    if (part.width() > 0.5 && part.height() > 0.5)
                        hidden += part.width() * part.height();
                }
                if (hidden >= 12 && hidden >= 0.06 * area) {
                    findings.append({u"cut"_s, where, label,
                                     u"drawn over by "_s + describe(coverer->item) + u" ("_s +
                                         QString::number(int(100 * std::min(1.0, hidden / area))) +
                                         u" % of it)"_s});
                    break;
                }
            }
        }

        // Language: a program's text of the other language.
        if (!icon && !input && !showsData(item)) {
            if (const QString phrase = otherLanguagePhrase(text, language); !phrase.isEmpty())
                findings.append({u"language"_s, where, shortened(text),
                                 (language == AppLanguage::english ? u"Spanish “"_s : u"English “"_s) +
                                     phrase + u"” on a page in "_s +
                                     (language == AppLanguage::english ? u"English"_s : u"Spanish"_s)});
        }

        if (!whole || behindDialog)
            continue;
        const bool underPopup = std::any_of(popups.cbegin(), popups.cend(), [&](const auto &p) {
            return p.first > s->layer && p.second.intersects(visible);
        });
        if (underPopup)
            continue;
        const double threshold = icon || pixelSizeOf(item) >= kLargeTextPx ? kLargeRatio : kTextRatio;
        toMeasure.append({s, visible, threshold, label});
    }

    // The switches and focus rings, measured on the picture as shown.
    for (const Shown &s : drawn) {
        if (s.layer < lastDimmer)
            continue;
        const QRectF box = s.item->mapRectToScene(QRectF(0, 0, s.item->width(), s.item->height()));
        // A control scrolled out of sight, or half of it, is measured once it is scrolled in.
        const QRectF seen = visiblePart(box, s.bounds, windowRect);
        if (seen.width() * seen.height() < 0.9 * box.width() * box.height())
            continue;
        if (isOfType(s.item, u"Toggle"_s) || isOfType(s.item, u"SettingSwitch"_s)) {
            QRgb inside = 0, around = 0;
            const double r = controlContrast(shown, box, 3, &inside, &around);
            if (r < kLargeRatio - kRoundingSlack)
                findings.append({u"contrast"_s, describe(s.item), QString(),
                                 u"switch "_s + ratioText(r) + u", needs 3:1 ("_s + colourText(inside) +
                                     u" on "_s + colourText(around) + u")"_s});
        } else if (s.item->objectName() == u"focusRings"_s && s.item->property("item").value<QObject *>()) {
            QRgb ring = 0, around = 0;
            const double r = ringContrast(shown, box, &ring, &around);
            if (r < kLargeRatio - kRoundingSlack)
                findings.append({u"contrast"_s, describe(s.item->parentItem()), QString(),
                                 u"focus ring "_s + ratioText(r) + u", needs 3:1 ("_s + colourText(ring) +
                                     u" on "_s + colourText(around) + u")"_s});
        }
    }

    // The texts against the same window drawn without them.
    QList<std::pair<QQuickItem *, double>> hiddenTexts;
    for (const Pending &p : toMeasure) {
        hiddenTexts.append({p.shown->item, p.shown->item->opacity()});
        p.shown->item->setOpacity(0);
    }
    const QImage hidden = toMeasure.isEmpty() ? QImage() : grabHidden();
    for (const auto &[item, opacity] : hiddenTexts)
        item->setOpacity(opacity);
    if (hidden.size() != shown.size())
        return findings;

    for (const Pending &p : toMeasure) {
        QQuickItem *item = p.shown->item;
        const QRect px = pixelsOf(p.visible, shown);
        if (px.isEmpty())
            continue;
        const QColor colour = item->property("color").value<QColor>();
        std::optional<QColor> outline;
        if (item->inherits("QQuickText") && item->property("style").toInt() != 0)
            outline = item->property("styleColor").value<QColor>();
        const Measured m = measureText(shown, hidden, px, colour, p.shown->opacity, outline);
        const QString where = describe(item);
        const QString alpha =
            colour.alphaF() * p.shown->opacity < 0.995
                ? u" at "_s + QString::number(int(std::lround(100 * colour.alphaF() * p.shown->opacity))) +
                      u" %"_s
                : QString();
        if (m.design < p.threshold - kRoundingSlack) {
            findings.append(
                {u"contrast"_s, where, p.kind,
                 ratioText(m.design) + u", needs "_s + QString::number(p.threshold) + u":1"_s + u" ("_s +
                     QColor(colour.rgb()).name() + alpha + u" on "_s + colourText(m.weakest) +
                     (m.weakest != m.background ? u", mostly on "_s + colourText(m.background) : QString()) +
                     u")"_s});
        } else if (m.drawn < p.threshold - kRoundingSlack && m.drawn < 1 + 0.5 * (m.designedPeak - 1) &&
                   !tooThinToMeasure(textOf(item))) {
            // Readable as designed, yet the window shows it fainter: something is drawn over it.
            findings.append({u"contrast"_s, where, p.kind,
                             u"drawn at "_s + ratioText(m.drawn) + u" (designed "_s +
                                 ratioText(m.designedPeak) + u"), needs "_s + QString::number(p.threshold) +
                                 u":1"_s + u": something covers or fades it"_s});
        }
    }
    return findings;
}

} // namespace screenshots

#pragma once

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What a grid card draws over its picture, in one item: the fallback in place of a missing
// picture (the initials, or the kind's icon), the progress bar or the programme's bar over its
// track, the year badge, the favourite's heart and the seen mark, each as media_card_rules says.
//
// A grid makes a screen of cards at once, on every section switch and search; as separate QML
// items these parts were most of a card's cost. Here they are scene-graph nodes: the bars are
// rectangles, and the badge, the glyphs and the fallback are small pictures painted once for
// each content and shared by every card that shows it.
class CardMarks : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString year READ year WRITE setYear NOTIFY marksChanged)
    Q_PROPERTY(bool favourite READ favourite WRITE setFavourite NOTIFY marksChanged)
    Q_PROPERTY(bool watched READ watched WRITE setWatched NOTIFY marksChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY marksChanged)
    Q_PROPERTY(bool onAir READ onAir WRITE setOnAir NOTIFY marksChanged)
    Q_PROPERTY(double programmeProgress READ programmeProgress WRITE setProgrammeProgress NOTIFY marksChanged)
    // The fallback shows in place of the picture; it is the initials, or without any the icon.
    Q_PROPERTY(bool fallback READ fallback WRITE setFallback NOTIFY marksChanged)
    Q_PROPERTY(QString initials READ initials WRITE setInitials NOTIFY marksChanged)
    Q_PROPERTY(QString fallbackIcon READ fallbackIcon WRITE setFallbackIcon NOTIFY marksChanged)
    Q_PROPERTY(QString iconFamily READ iconFamily WRITE setIconFamily NOTIFY marksChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY marksChanged)

    // What is drawn, and where (for the tests).
    Q_PROPERTY(bool trackShown READ trackShown NOTIFY marksChanged)
    Q_PROPERTY(bool barShown READ barShown NOTIFY marksChanged)
    Q_PROPERTY(double barX READ barX NOTIFY marksChanged)
    Q_PROPERTY(double barWidth READ barWidth NOTIFY marksChanged)
    Q_PROPERTY(bool yearShown READ yearShown NOTIFY marksChanged)
    Q_PROPERTY(bool seenShown READ watched NOTIFY marksChanged)
    Q_PROPERTY(QString fallbackText READ fallbackText NOTIFY marksChanged)
    Q_PROPERTY(bool fallbackIsIcon READ fallbackIsIcon NOTIFY marksChanged)
    Q_PROPERTY(double fallbackPixelSize READ fallbackPixelSize NOTIFY marksChanged)

public:
    explicit CardMarks(QQuickItem *parent = nullptr);

    QString year() const { return m_year; }
    void setYear(const QString &year);
    bool favourite() const { return m_favourite; }
    void setFavourite(bool favourite);
    bool watched() const { return m_watched; }
    void setWatched(bool watched);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool onAir() const { return m_onAir; }
    void setOnAir(bool onAir);
    double programmeProgress() const { return m_programmeProgress; }
    void setProgrammeProgress(double progress);
    bool fallback() const { return m_fallback; }
    void setFallback(bool fallback);
    QString initials() const { return m_initials; }
    void setInitials(const QString &initials);
    QString fallbackIcon() const { return m_fallbackIcon; }
    void setFallbackIcon(const QString &icon);
    QString iconFamily() const { return m_iconFamily; }
    void setIconFamily(const QString &family);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);

    // The programme's bar grows from the middle over a dark track; the progress bar, shown above
    // one percent, from the left edge. Both stop at the box's width.
    bool trackShown() const { return m_onAir; }
    bool barShown() const;
    double barFraction() const;
    double barX() const { return m_onAir ? (width() - barWidth()) / 2 : 0; }
    double barWidth() const { return width() * barFraction(); }
    bool yearShown() const { return !m_year.isEmpty(); }
    bool fallbackIsIcon() const { return m_initials.isEmpty(); }
    QString fallbackText() const;
    double fallbackPixelSize() const;

Q_SIGNALS:
    void marksChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template <typename T>
    void assign(T &field, const T &value);

    QString m_year;
    bool m_favourite = false;
    bool m_watched = false;
    double m_progress = 0;
    bool m_onAir = false;
    double m_programmeProgress = 0;
    bool m_fallback = false;
    QString m_initials;
    QString m_fallbackIcon = QStringLiteral("image");
    QString m_iconFamily;
    QColor m_accent = Qt::white;
};

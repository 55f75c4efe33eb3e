#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The card rules and the card look of media_card_rules.h for QML, where only an item's roles are
// at hand. The QML cards take every size and colour they share with the C++ ones from here.
class MediaCardRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // A portrait poster's height for a width of 1.
    Q_PROPERTY(double portraitRatio READ portraitRatio CONSTANT)
    Q_PROPERTY(QColor posterBoxColor READ posterBoxColor CONSTANT)
    Q_PROPERTY(QColor fallbackColor READ fallbackColor CONSTANT)
    Q_PROPERTY(double fallbackMargin READ fallbackMargin CONSTANT)
    Q_PROPERTY(double markMargin READ markMargin CONSTANT)
    Q_PROPERTY(double markSpacing READ markSpacing CONSTANT)
    Q_PROPERTY(double badgeHeight READ badgeHeight CONSTANT)
    Q_PROPERTY(double badgeRadius READ badgeRadius CONSTANT)
    Q_PROPERTY(double badgePadding READ badgePadding CONSTANT)
    Q_PROPERTY(int badgePixelSize READ badgePixelSize CONSTANT)
    Q_PROPERTY(QColor badgeColor READ badgeColor CONSTANT)
    Q_PROPERTY(double barHeight READ barHeight CONSTANT)
    Q_PROPERTY(double nameTop READ nameTop CONSTANT)
    Q_PROPERTY(int namePixelSize READ namePixelSize CONSTANT)
    Q_PROPERTY(int nameLines READ nameLines CONSTANT)
    Q_PROPERTY(double nameLineHeight READ nameLineHeight CONSTANT)
    Q_PROPERTY(int extraPixelSize READ extraPixelSize CONSTANT)
    Q_PROPERTY(double extraLineHeight READ extraLineHeight CONSTANT)

public:
    explicit MediaCardRules(QObject *parent = nullptr);
    static MediaCardRules *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QString initialsOf(const QString &name) const;
    // By media kind (the KindRole value).
    Q_INVOKABLE double posterHeight(int kind, double width) const;
    // The fallback icon of a kind: live TV, radio, a film, a video collection.
    Q_INVOKABLE QString iconOf(int kind) const;
    // Films and series cover their poster box; channel logos are fitted into it.
    Q_INVOKABLE bool coversBox(int kind) const;
    // The fallback's text size in a box, for the icon or for initials of that length.
    Q_INVOKABLE double fallbackPixelSize(bool icon, double width, double height, int initialsLength) const;
    // Whether a watched fraction shows as a bar, and how much of the bar it fills.
    Q_INVOKABLE bool progressShown(double progress) const;
    Q_INVOKABLE double barFraction(double progress) const;

    double portraitRatio() const;
    QColor posterBoxColor() const;
    QColor fallbackColor() const;
    double fallbackMargin() const;
    double markMargin() const;
    double markSpacing() const;
    double badgeHeight() const;
    double badgeRadius() const;
    double badgePadding() const;
    int badgePixelSize() const;
    QColor badgeColor() const;
    double barHeight() const;
    double nameTop() const;
    int namePixelSize() const;
    int nameLines() const;
    double nameLineHeight() const;
    int extraPixelSize() const;
    double extraLineHeight() const;
};

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The card rules of media_card_rules.h for QML, where only an item's roles are at hand.
class MediaCardRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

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
};

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What a text on screen is, for the checks that look at every page (cut labels, the language):
//
//     PlainText { text: model.name; TextRole.elides: true; TextRole.fromData: true }
//
// A label, menu entry, tab or heading is never cut; only a text marked `elides` may end in an
// ellipsis or run past its row by design (a card's caption, a long name from a list). A text
// marked `fromData` shows outside data (names from a list, a server's words), which keep their
// own language whatever the interface's.
class TextRole : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TextRole is an attached property")
    QML_ATTACHED(TextRole)

    Q_PROPERTY(bool elides READ elides WRITE setElides NOTIFY changed)
    Q_PROPERTY(bool fromData READ fromData WRITE setFromData NOTIFY changed)

public:
    explicit TextRole(QObject *parent = nullptr);
    static TextRole *qmlAttachedProperties(QObject *object);

    // The marks of `item`, or none when it carries none.
    static const TextRole *of(const QObject *item);

    bool elides() const { return m_elides; }
    void setElides(bool elides);
    bool fromData() const { return m_fromData; }
    void setFromData(bool fromData);

Q_SIGNALS:
    void changed();

private:
    bool m_elides = false;
    bool m_fromData = false;
};

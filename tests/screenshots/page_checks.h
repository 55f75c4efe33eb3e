#pragma once

#include "core/models/enums.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickWindow;

namespace screenshots {

// One fault a check found on a page.
struct Finding
{
    // "cut", "contrast" or "language".
    QString check;
    // Where it is: the item's type and the named items around it.
    QString item;
    // The text the item shows (empty for a switch or a focus ring).
    QString text;
    // What was measured ("2.9:1, needs 4.5:1", "ends in an ellipsis").
    QString figure;
};

// What a reviewer looks for on every page, taken from the items the window shows and the pixels
// it drew:
// - cut: a text that ends in an ellipsis, runs past what clips it or the window, or has another
//   item drawn over it. A text marked `TextRole.elides` may end in an ellipsis or run past its row
//   by design; a list cuts the rows at its edges where it scrolls on.
// - contrast: every text stands at least 4.5:1 against the pixels behind it, text of 18 px and
//   more, icons, switches and focus rings at least 3:1. The pixels behind come from a second
//   picture of the window with the texts hidden, so pictures, video and overlays count.
// - language: no text of the other language: a text holding a phrase that only the other
//   language's column of the text table has. Texts marked `TextRole.fromData` are left out, and
//   so is what a text quotes («Lista lenta»): names as the lists give them.
class PageChecks
{
public:
    PageChecks();

    // Checks the window as it stands, whose picture is `shown`; `grabHidden` draws the window
    // again (with the texts hidden by then).
    QList<Finding> run(QQuickWindow &window, AppLanguage language, const QImage &shown,
                       const std::function<QImage()> &grabHidden) const;

    // The phrase of the other language found in `text` on a page in `language`, or an empty text.
    QString otherLanguagePhrase(const QString &text, AppLanguage language) const;

    // The contrast ratio of two opaque colours (1 to 21).
    static double contrast(QRgb a, QRgb b);

private:
    struct Phrase
    {
        QStringList words;
        QString text;
    };
    // By language (0 Spanish, 1 English): the phrases only that language has, by their first word.
    QHash<QString, QList<Phrase>> m_only[2];
};

} // namespace screenshots

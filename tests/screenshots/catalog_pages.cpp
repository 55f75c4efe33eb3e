// The catalogue grid in the states a user brings it to: a card's menu open with an entry current
// (a film begun, so its menu holds every entry), and films marked seen.
#include "pages.h"
#include "scene.h"

#include "core/data/user_data.h"
#include "state/app_controller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace screenshots {

using namespace Qt::StringLiterals;

namespace {

// The card whose menu is opened: in the first row at every width.
constexpr int kMenuRow = 1;
// The films marked seen: one of the favourites (its heart and the mark on one poster) and one
// without; both in view in the narrow window's two columns too.
constexpr int kSeenRows[] = {1, 3};

QQuickItem *catalogGrid(Scene &scene)
{
    return scene.findItem(u"catalogGrid"_s);
}

// The grid's card of a row, once it is laid out.
QQuickItem *gridCard(Scene &scene, int row)
{
    QQuickItem *grid = catalogGrid(scene);
    QQuickItem *content = grid ? grid->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content)
        return nullptr;
    const QString name = row == 0 ? u"firstCard"_s : u"card"_s + QString::number(row);
    for (QQuickItem *card : content->childItems()) {
        if (card->objectName() == name && card->isVisible())
            return card;
    }
    return nullptr;
}

// The catalogue's card menu, a popup of the page that holds the grid.
QObject *cardMenu(Scene &scene)
{
    QQuickItem *grid = catalogGrid(scene);
    QQuickItem *page = grid && grid->parentItem() ? grid->parentItem()->parentItem() : nullptr;
    if (!page)
        return nullptr;
    for (QObject *child : page->children()) {
        if (child->inherits("QQuickMenu"))
            return child;
    }
    return nullptr;
}

// The menu asked for as a user does: the card focused, a right click on its poster, the pointer
// moved off the window (the menu opens under it) and Down pressed, so that the current entry is
// the keyboard's.
QString menuShown(Scene &scene)
{
    QQuickItem *card = gridCard(scene, kMenuRow);
    QObject *menu = cardMenu(scene);
    if (!card || !menu)
        return u"the grid shows no card to open a menu on"_s;
    QQuickWindow &window = scene.window();
    if (!menu->property("visible").toBool()) {
        // A narrower look before may have left the grid scrolled with the card under the bar.
        QQuickItem *grid = catalogGrid(scene);
        // By the card's place in the grid's content: a focused card is drawn a little larger.
        const double top = card->y() - grid->property("contentY").toDouble();
        if (top < -0.5 || top + card->height() > grid->height() + 0.5) {
            constexpr int contain = 4; // GridView.Contain
            QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, kMenuRow), Q_ARG(int, contain));
            return u"the grid is scrolling to the card"_s;
        }
        if (!card->hasActiveFocus()) {
            catalogGrid(scene)->setProperty("currentIndex", kMenuRow);
            card->forceActiveFocus(Qt::TabFocusReason);
            return u"the card is taking the focus"_s;
        }
        const QPoint poster = card->mapToScene(QPointF(card->width() / 2, 40)).toPoint();
        QTest::mouseClick(&window, Qt::RightButton, {}, poster);
        QTest::mouseMove(&window, QPoint(-40, -40));
        return u"the card's menu is asked for"_s;
    }
    if (!menu->property("opened").toBool())
        return u"the card's menu is opening"_s;
    if (menu->property("currentIndex").toInt() < 0) {
        QTest::keyClick(&window, Qt::Key_Down);
        return u"the menu's first entry is being made current"_s;
    }
    return {};
}

void markSeen(Scene &scene, bool seen)
{
    AppController &c = scene.controller();
    const QList<MediaItem> &items = c.visible().items;
    for (const int row : kSeenRows) {
        if (row < items.size())
            c.data().setWatched(seen, *c.selectedPlaylistId(), items.at(row).id());
    }
}

// The film whose menu is opened has been started, so its menu holds the longest entry, the
// removal from continue watching; undone once its looks are taken.
void started(Scene &scene, bool on)
{
    AppController &c = scene.controller();
    const QList<MediaItem> &items = c.visible().items;
    if (kMenuRow >= items.size())
        return;
    const MediaItem &item = items.at(kMenuRow);
    if (!on) {
        c.data().forgetFromHistory(*c.selectedPlaylistId(), item);
        return;
    }
    PlaybackRequest r;
    r.url = *Uri::parse(u"http://127.0.0.1:9/movie.mp4"_s);
    r.title = item.name();
    r.kind = item.kind();
    r.playlistID = *c.selectedPlaylistId();
    r.itemID = item.id();
    r.progressKey = item.id();
    c.data().recordProgress(r, 600, 5400);
}

QString seenShown(Scene &scene)
{
    for (const int row : kSeenRows) {
        QQuickItem *card = gridCard(scene, row);
        QQuickItem *mark = card ? card->findChild<QQuickItem *>(u"marks"_s) : nullptr;
        if (!mark || !mark->property("seenShown").toBool())
            return u"a film marked seen shows no mark"_s;
    }
    return {};
}

} // namespace

QList<Page> catalogPages()
{
    return {
        {.name = u"shell-movies-seen"_s,
         .section = AppSection::movies,
         .prepare = [](Scene &scene) { markSeen(scene, true); },
         .pending = seenShown,
         .finish = [](Scene &scene) { markSeen(scene, false); }},
        // The entries take their texts when the menu opens: it is asked for again in each look.
        // The card keeps the focus after it: the page comes after every other page of a grid.
        {.name = u"shell-movies-card-menu"_s,
         .section = AppSection::movies,
         .prepare = [](Scene &scene) { started(scene, true); },
         .pending = menuShown,
         .reopenPerLook = true,
         .finish = [](Scene &scene) { started(scene, false); }},
    };
}

} // namespace screenshots

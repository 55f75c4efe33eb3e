#pragma once

#include "demo_data.h"

#include "core/models/enums.h"

#include <QList>
#include <QString>

#include <functional>

namespace screenshots {

class Scene;

// One page of the program as the screenshots show it. Every page starts from the shell (any page
// on top of it closed) with its playlist selected and its section shown.
struct Page
{
    // The start of the file names: "shell-live" gives "shell-live-dark-es-1280.png".
    QString name;
    AppSection section = AppSection::home;
    DemoPlaylist playlist = DemoPlaylist::xtream;
    // Goes on from the section to what the page shows (a category, a title page, a dialog…).
    std::function<void(Scene &)> prepare = {};
    // What the page still waits for beyond what every page waits for (the catalogue, the grid's
    // cards, the pictures, the theme); empty once it is there.
    std::function<QString(Scene &)> pending = {};
    // False for a page shown without a loaded catalogue (no playlist yet, or one still being
    // read): the checks of the selected playlist and its catalogue are left out.
    bool catalogue = true;
    // The page holds an endless animation (a spinner): it counts as settled once nothing is
    // pending for a moment, although the window keeps drawing.
    bool animated = false;
    // Shown again after each look is applied: a dialog takes some texts when it opens (a title
    // passed in, a report), in the language of that moment.
    bool reopenPerLook = false;
    // A window of this height in place of the look's (0: the look's): a short window.
    int height = 0;
    // Undoes what `prepare` changed beyond the screen, once the page's looks are taken.
    std::function<void(Scene &)> finish = {};
};

// Every page, in the order they are taken.
QList<Page> pages();

// The home page's screenshots; the pages without a catalogue change the demo's playlists and
// have to be taken after every other page.
QList<Page> homePages();
QList<Page> homeStatePages();

// The catalogue grid with a card's menu open and with films marked seen.
QList<Page> catalogPages();

// The page the quick run (the CTest check) takes.
QString quickPage();

} // namespace screenshots

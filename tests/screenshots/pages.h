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
    // The page shows something that moves for as long as it is shown (an endless progress bar):
    // it has settled once nothing is pending for a moment, drawing or not.
    bool moving = false;
};

// Every page, in the order they are taken.
QList<Page> pages();

// The page the quick run (the CTest check) takes.
QString quickPage();

} // namespace screenshots

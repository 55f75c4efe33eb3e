#pragma once

#include "pages.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace screenshots {

class Scene;

// The key walk of one page as it stands in the scene: from the page's first control (where an
// arrow key from nowhere lands), the arrows must reach every control that Tab reaches, never land
// on a control that cannot be seen (hidden, transparent, outside the window, under an open
// dialog or menu), and every control must look different focused from unfocused (the pixels of
// its rectangle, grabbed both ways). The cells of a list or grid count once per kind of control in
// them: the view's own keys move between its cells.
//
// Returns one line per fault, naming the control and what is wrong.
QStringList walkKeys(Scene &scene);

// Walks every page, in the scene's first look (light, Spanish, wide), printing each page's faults;
// QML warnings printed meanwhile count as faults too. Returns the number of faults.
int walkPages(Scene &scene, const QList<Page> &pages);

} // namespace screenshots

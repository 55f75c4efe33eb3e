#pragma once

#include "player/palimor_player.h"

#include <QtQml/qqml.h>

// The engine interface as QML sees it: the type of VideoView.player and of the engines pages are
// handed. The interface itself stays free of QML; engines are made in C++ only.
struct PalimorPlayerForeign
{
    Q_GADGET
    QML_FOREIGN(PalimorPlayer)
    QML_NAMED_ELEMENT(PalimorPlayer)
    QML_UNCREATABLE("An engine is made by the program and handed to the page.")
};

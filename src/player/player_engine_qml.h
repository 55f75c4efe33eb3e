#pragma once

#include "player/player_engine.h"

#include <QtQml/qqml.h>

// The engine interface as QML sees it: the type of VideoView.player and of the engines pages are
// handed. The interface itself stays free of QML; engines are made in C++ only.
struct PlayerEngineForeign
{
    Q_GADGET
    QML_FOREIGN(PlayerEngine)
    QML_NAMED_ELEMENT(PlayerEngine)
    QML_UNCREATABLE("An engine is made by the program and handed to the page.")
};

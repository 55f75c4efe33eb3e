#pragma once

#include "ui/base/ui_services.h"

// The services of the program's window: the screens' services with the player launcher and the
// navigator made over them, the navigator holding the factory of the title pages. Start-up and the
// tests of the screens make their services here.
class AppServices : public UiServices
{
    Q_OBJECT

public:
    explicit AppServices(Inputs inputs, QObject *parent = nullptr);
};

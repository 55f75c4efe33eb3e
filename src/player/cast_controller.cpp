#include "player/cast_controller.h"

CastController &CastController::shared()
{
    // Kept until the process ends; never destroyed after the event loop is gone.
    static auto *instance = new CastController();
    return *instance;
}

QCoro::Task<> CastController::initialize()
{
    co_return;
}

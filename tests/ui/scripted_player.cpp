// The scripted engine and rescue have their meta-objects made here.
#include "scripted_player.h"

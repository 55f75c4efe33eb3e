#pragma once

#include "pages.h"

namespace screenshots {

// The player page over media served from loopback: paused on a film with its controls, a live
// channel with the signal-health overlay, and the failure panel with its details.
QList<Page> playerPages();

} // namespace screenshots

#pragma once

#include "pages.h"

namespace screenshots {

// The title pages of a film and of a series, and the downloads page with downloads in every state.
QList<Page> titlePages();

} // namespace screenshots

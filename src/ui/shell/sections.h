#pragma once

#include "core/models/enums.h"

#include <QString>

// One label and one icon per section, shared by the tabs, the library menu and the empty states.
namespace sections {

// In the interface language.
QString label(AppSection section);
// The name of the section's glyph in the icon font.
QString icon(AppSection section);

// Live, movies, series and radio: the sections with categories.
bool isCatalog(AppSection section);
// The five library lists.
bool isLibrary(AppSection section);

} // namespace sections

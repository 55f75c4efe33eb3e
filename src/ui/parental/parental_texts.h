#pragma once

#include <QString>

// What parental control tells the user when the secure store holding the PIN cannot be read
// (a locked or unreachable keyring). Parental control then stays closed, and nothing can tell a
// right PIN from a wrong one until the store answers again. In the interface language.
namespace parental_texts {

// Under the PIN field of a PIN question.
QString storeUnavailableForPin();
// In the parental group of the settings page.
QString storeUnavailableDetail();
// Under the fields of the PIN setup when the PIN could not be stored.
QString pinNotSaved();

} // namespace parental_texts

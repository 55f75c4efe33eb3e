#pragma once

#include "core/l10n/localized.h"

namespace test_support {

// The interface language for the life of the object; the previous one comes back after.
class InterfaceLanguage
{
public:
    explicit InterfaceLanguage(AppLanguage language)
        : m_previous(Localized::current())
    {
        Localized::setCurrent(language);
    }
    ~InterfaceLanguage() { Localized::setCurrent(m_previous); }
    InterfaceLanguage(const InterfaceLanguage &) = delete;
    InterfaceLanguage &operator=(const InterfaceLanguage &) = delete;

private:
    AppLanguage m_previous;
};

} // namespace test_support

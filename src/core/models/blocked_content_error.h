#pragma once

#include <stdexcept>

// Parental control hides the item while its lock is closed: nothing of it is opened or played.
class BlockedContentError : public std::runtime_error
{
public:
    BlockedContentError()
        : std::runtime_error("blocked by parental control")
    {}
};

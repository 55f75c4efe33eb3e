#pragma once

#include "core/util/instant.h"

// The source of the current time, replaceable in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;

    // The real clock.
    static const Clock &system();
};

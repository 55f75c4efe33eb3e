#pragma once

#include <exception>
#include <stdexcept>

// Memory ran out while outside data was read or built into a catalogue: a list larger than this
// machine can hold.
struct OutOfMemoryError : std::runtime_error
{
    OutOfMemoryError();
};

namespace out_of_memory {

// The error as callers should see it: running out of memory (std::bad_alloc) becomes
// OutOfMemoryError, and an error that a worker's future wrapped (QUnhandledException) is
// unwrapped first. Anything else is returned as it is.
std::exception_ptr typed(std::exception_ptr error);

} // namespace out_of_memory

#pragma once

#include <cstdint>

// Bytes held on the C heap by the whole process (Qt's strings included), counted by this
// executable's own malloc family, which forwards to glibc's. Exact to within 64 KB per thread.
namespace heap_counter {

std::int64_t currentBytes();
// The largest currentBytes() since the last resetPeak().
std::int64_t peakBytes();
void resetPeak();

} // namespace heap_counter

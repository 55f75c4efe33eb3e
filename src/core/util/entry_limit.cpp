/*
 * Builds the error raised when a list exceeds its entry limit.
 */
#include "core/util/entry_limit.h"

TooManyEntriesError::TooManyEntriesError(qint64 limit)
    : std::runtime_error("The list holds more entries than can be loaded.")
    , limit(limit)
{}

#include "core/util/out_of_memory.h"

#include <QUnhandledException>

#include <new>

OutOfMemoryError::OutOfMemoryError()
    : std::runtime_error("Not enough memory to read the data.")
{}

namespace out_of_memory {

std::exception_ptr typed(std::exception_ptr error)
{
    // A worker's wrapper around a wrapper is possible (a future awaited inside another worker).
    for (int depth = 0; error && depth < 8; ++depth) {
        try {
            std::rethrow_exception(error);
        } catch (const QUnhandledException &e) {
            if (!e.exception())
                return error;
            error = e.exception();
            continue;
        } catch (const std::bad_alloc &) {
            return std::make_exception_ptr(OutOfMemoryError());
        } catch (...) {
            return error;
        }
    }
    return error;
}

} // namespace out_of_memory

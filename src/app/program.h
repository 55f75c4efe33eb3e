#pragma once

#include <functional>

class QQuickWindow;

// The whole program behind main(): the application object, the DNS fallback, the text tables,
// start-up and the window. Benchmarks run it as it is, with hooks to watch it.
namespace program {

struct Hooks
{
    // The application window exists (not yet drawn).
    std::function<void(QQuickWindow &window)> windowCreated;
};

int run(int argc, char *argv[], const Hooks &hooks = {});

} // namespace program

#pragma once

#include <functional>

class QQuickWindow;
class UiServices;

// The whole program behind main(): the application object, the DNS fallback, the text tables,
// start-up and the window. Benchmarks run it as it is, with hooks to watch it.
namespace program {

struct Hooks
{
    // The application window exists (not yet drawn), with the services its screens show.
    std::function<void(QQuickWindow &window, UiServices &services)> windowCreated;
};

int run(int argc, char *argv[], const Hooks &hooks = {});

} // namespace program

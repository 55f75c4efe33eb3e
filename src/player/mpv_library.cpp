/*
 * Resolves libmpv's functions at run time through dlopen and dlsym into one process-wide table,
 * and defines C functions with libmpv's own names and signatures that call through that table, so
 * the player's mpv_* calls land here. load fills the table at most once per process under
 * std::call_once, on whichever thread reaches it first. loadAhead runs that same load on a
 * detached thread and then starts and ends a throwaway core. Every forwarder calls load before
 * using the table; mpv_create and mpv_error_string check its result, the others rely on a core
 * already existing.
 */
#include "player/mpv_library.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QLoggingCategory>

#include <dlfcn.h>

#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcMpvLibrary, "palimor.player.library")

// The libmpv functions the player calls, as (name, result type, parameters, arguments).
#define PALIMOR_MPV_FUNCTIONS(X)                                                                       \
    X(mpv_error_string, const char *, (int error), (error))                                            \
    X(mpv_free, void, (void *data), (data))                                                            \
    X(mpv_create, mpv_handle *, (void), ())                                                            \
    X(mpv_initialize, int, (mpv_handle * ctx), (ctx))                                                  \
    X(mpv_terminate_destroy, void, (mpv_handle * ctx), (ctx))                                          \
    X(mpv_free_node_contents, void, (mpv_node * node), (node))                                         \
    X(mpv_set_option_string, int, (mpv_handle * ctx, const char *name, const char *data),              \
      (ctx, name, data))                                                                               \
    X(mpv_command, int, (mpv_handle * ctx, const char **args), (ctx, args))                            \
    X(mpv_command_node, int, (mpv_handle * ctx, mpv_node *args, mpv_node *result), (ctx, args, result)) \
    X(mpv_set_property, int, (mpv_handle * ctx, const char *name, mpv_format format, void *data),      \
      (ctx, name, format, data))                                                                       \
    X(mpv_set_property_string, int, (mpv_handle * ctx, const char *name, const char *data),            \
      (ctx, name, data))                                                                               \
    X(mpv_get_property, int, (mpv_handle * ctx, const char *name, mpv_format format, void *data),      \
      (ctx, name, format, data))                                                                       \
    X(mpv_get_property_string, char *, (mpv_handle * ctx, const char *name), (ctx, name))              \
    X(mpv_observe_property, int, (mpv_handle * mpv, uint64_t reply_userdata, const char *name,          \
                                  mpv_format format),                                                  \
      (mpv, reply_userdata, name, format))                                                             \
    X(mpv_unobserve_property, int, (mpv_handle * mpv, uint64_t registered_reply_userdata),             \
      (mpv, registered_reply_userdata))                                                                \
    X(mpv_request_log_messages, int, (mpv_handle * ctx, const char *min_level), (ctx, min_level))      \
    X(mpv_wait_event, mpv_event *, (mpv_handle * ctx, double timeout), (ctx, timeout))                 \
    X(mpv_set_wakeup_callback, void, (mpv_handle * ctx, void (*cb)(void *d), void *d), (ctx, cb, d))   \
    X(mpv_render_context_create, int, (mpv_render_context * *res, mpv_handle *mpv, mpv_render_param *params), \
      (res, mpv, params))                                                                              \
    X(mpv_render_context_set_update_callback, void,                                                    \
      (mpv_render_context * ctx, mpv_render_update_fn callback, void *callback_ctx),                   \
      (ctx, callback, callback_ctx))                                                                   \
    X(mpv_render_context_render, int, (mpv_render_context * ctx, mpv_render_param *params), (ctx, params)) \
    X(mpv_render_context_free, void, (mpv_render_context * ctx), (ctx))

namespace {

// One pointer per entry of the function list, each null until resolved; loaded becomes true only
// when every pointer in the list resolved, so a partly filled table still counts as not loaded.
struct Functions
{
// Expands each list entry into a null-initialised pointer field, e.g. the mpv_free entry becomes
// void (*mpv_free)(void *data) = nullptr.
#define PALIMOR_MPV_POINTER(name, result, parameters, arguments) result(*name) parameters = nullptr;
    PALIMOR_MPV_FUNCTIONS(PALIMOR_MPV_POINTER)
#undef PALIMOR_MPV_POINTER
    bool loaded = false;
};

// Function-local static, so its construction is thread-safe under C++11 and the loader thread and
// the main thread see the same table.
Functions &functions()
{
    static Functions f;
    return f;
}

// The flag that lets open run at most once per process, whether load is first reached from
// loadAhead's thread or from a player call.
std::once_flag &loadOnce()
{
    static std::once_flag once;
    return once;
}

// Runs only under call_once; on failure it simply returns with loaded still false, and because
// call_once counts a normal return as done, later load calls do not try again and keep reporting
// false.
void open()
{
    Functions &f = functions();
    // The library the program was built against (the soname of libmpv 0.35).
    void *library = ::dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    // No pointer is set in this case, so the table stays all null.
    if (!library) {
        qCWarning(lcMpvLibrary, "libmpv cannot be opened: %s", ::dlerror());
        return;
    }
    // Starts true and is ANDed with each resolved pointer, so a single missing symbol marks the
    // whole table unusable even though the other pointers stay filled.
    bool complete = true;
// For each entry, looks the symbol up by its name as a string (#name) and casts the result to that
// entry's own pointer type.
#define PALIMOR_MPV_RESOLVE(name, result, parameters, arguments)                                   \
    f.name = reinterpret_cast<result(*) parameters>(::dlsym(library, #name));                        \
    complete = complete && f.name != nullptr;
    PALIMOR_MPV_FUNCTIONS(PALIMOR_MPV_RESOLVE)
#undef PALIMOR_MPV_RESOLVE
    if (!complete) {
        // loaded stays false here, so mpv_create returns no player and load keeps returning false.
        qCWarning(lcMpvLibrary, "libmpv lacks functions the player needs");
        return;
    }
    // Kept open for the rest of the run: its threads and handlers live as long as the process.
    f.loaded = true;
}

} // namespace

namespace mpv_library {

// Blocks until open has finished on whichever thread runs it, then reports the outcome; after the
// first call call_once only checks its flag, so repeated calls are cheap.
bool load()
{
    std::call_once(loadOnce(), open);
    return functions().loaded;
}

void loadAhead()
{
    // A flag separate from loadOnce: it limits the warm-up to one thread however often this is
    // called, while a player may still trigger the load itself on its own thread.
    static std::once_flag started;
    std::call_once(started, [] {
        // Detached, so the caller never waits and nothing joins it; if a player calls load
        // meanwhile, call_once makes that player wait for this thread's open instead of opening
        // again.
        std::thread([] {
            // Nothing to warm when libmpv could not be loaded.
            if (!load())
                return;
            // One player started and ended at once: libmpv and the codec libraries set up their
            // tables and page in their start-up code here, not when the first stream is opened.
            Functions &f = functions();
            // Calls the table directly rather than through the forwarders; load succeeded, so
            // every pointer in it is set.
            mpv_handle *warm = f.mpv_create();
            if (!warm)
                return;
            // Null video and audio outputs, so the warm-up core opens no window and no sound
            // device.
            for (const char *option : {"vo", "ao"})
                f.mpv_set_option_string(warm, option, "null");
            // With scripts and ytdl off and idle on, initialisation loads no file and no helper.
            f.mpv_set_option_string(warm, "load-scripts", "no");
            f.mpv_set_option_string(warm, "ytdl", "no");
            f.mpv_set_option_string(warm, "idle", "yes");
            // Return values are ignored: only the libraries loaded and set up along the way
            // matter, and the core is destroyed straight after.
            f.mpv_initialize(warm);
            f.mpv_terminate_destroy(warm);
        }).detach();
    });
}

} // namespace mpv_library

// The functions themselves, for the player's code: each opens libmpv if it is not open yet.
// mpv_create gives no player when libmpv is missing; the others are only reached with a player.
extern "C" {

// Unlike the generic forwarders it checks the load result, so with libmpv missing the caller gets
// null just as when libmpv itself fails to create a core.
mpv_handle *mpv_create(void)
{
    if (!mpv_library::load())
        return nullptr;
    return functions().mpv_create();
}

// A fixed text when libmpv is missing, so callers that report a failed mpv_create still get an
// error message to show.
const char *mpv_error_string(int error)
{
    if (!mpv_library::load())
        return "libmpv is not available";
    return functions().mpv_error_string(error);
}

// Defines a function with libmpv's exact name and signature that makes sure the library is loaded,
// then calls the resolved pointer with the same arguments; the load result is not checked here.
#define PALIMOR_MPV_FORWARD(name, result, parameters, arguments)                                   \
    result name parameters                                                                           \
    {                                                                                                \
        mpv_library::load();                                                                         \
        return functions().name arguments;                                                           \
    }
// One forwarder for each list entry except mpv_create and mpv_error_string, which are written out
// by hand above.
PALIMOR_MPV_FORWARD(mpv_free, void, (void *data), (data))
PALIMOR_MPV_FORWARD(mpv_initialize, int, (mpv_handle * ctx), (ctx))
PALIMOR_MPV_FORWARD(mpv_terminate_destroy, void, (mpv_handle * ctx), (ctx))
PALIMOR_MPV_FORWARD(mpv_free_node_contents, void, (mpv_node * node), (node))
PALIMOR_MPV_FORWARD(mpv_set_option_string, int, (mpv_handle * ctx, const char *name, const char *data),
                    (ctx, name, data))
PALIMOR_MPV_FORWARD(mpv_command, int, (mpv_handle * ctx, const char **args), (ctx, args))
PALIMOR_MPV_FORWARD(mpv_command_node, int, (mpv_handle * ctx, mpv_node *args, mpv_node *result),
                    (ctx, args, result))
PALIMOR_MPV_FORWARD(mpv_set_property, int, (mpv_handle * ctx, const char *name, mpv_format format, void *data),
                    (ctx, name, format, data))
PALIMOR_MPV_FORWARD(mpv_set_property_string, int, (mpv_handle * ctx, const char *name, const char *data),
                    (ctx, name, data))
PALIMOR_MPV_FORWARD(mpv_get_property, int, (mpv_handle * ctx, const char *name, mpv_format format, void *data),
                    (ctx, name, format, data))
PALIMOR_MPV_FORWARD(mpv_get_property_string, char *, (mpv_handle * ctx, const char *name), (ctx, name))
PALIMOR_MPV_FORWARD(mpv_observe_property, int,
                    (mpv_handle * mpv, uint64_t reply_userdata, const char *name, mpv_format format),
                    (mpv, reply_userdata, name, format))
PALIMOR_MPV_FORWARD(mpv_unobserve_property, int, (mpv_handle * mpv, uint64_t registered_reply_userdata),
                    (mpv, registered_reply_userdata))
PALIMOR_MPV_FORWARD(mpv_request_log_messages, int, (mpv_handle * ctx, const char *min_level), (ctx, min_level))
PALIMOR_MPV_FORWARD(mpv_wait_event, mpv_event *, (mpv_handle * ctx, double timeout), (ctx, timeout))
PALIMOR_MPV_FORWARD(mpv_set_wakeup_callback, void, (mpv_handle * ctx, void (*cb)(void *d), void *d), (ctx, cb, d))
PALIMOR_MPV_FORWARD(mpv_render_context_create, int,
                    (mpv_render_context * *res, mpv_handle *mpv, mpv_render_param *params), (res, mpv, params))
PALIMOR_MPV_FORWARD(mpv_render_context_set_update_callback, void,
                    (mpv_render_context * ctx, mpv_render_update_fn callback, void *callback_ctx),
                    (ctx, callback, callback_ctx))
PALIMOR_MPV_FORWARD(mpv_render_context_render, int, (mpv_render_context * ctx, mpv_render_param *params),
                    (ctx, params))
PALIMOR_MPV_FORWARD(mpv_render_context_free, void, (mpv_render_context * ctx), (ctx))
#undef PALIMOR_MPV_FORWARD

} // extern "C"

#pragma once

#include "core/net/http_types.h"

#include <QtGlobal>

#include <chrono>

// What an answer of a panel may be: a catalogue list (a large panel's film list is about 90 MB),
// and any other answer (account, title information, short guide). The least rate is far below any
// real panel's (about 70 kbit/s) and its window longer than the silence the time-out allows.
struct XtreamLimits
{
    // Answers up to this size are decoded on the thread that asked; larger ones on a worker.
    static constexpr qsizetype kInPlaceLimit = 262'144;

    BodyLimits lists{.maxBytes = 256LL * 1024 * 1024, .minimumBytes = 1024 * 1024, .window = std::chrono::seconds(120)};
    BodyLimits answers{.maxBytes = 32LL * 1024 * 1024, .minimumBytes = 1024 * 1024, .window = std::chrono::seconds(120)};
};

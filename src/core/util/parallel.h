#pragma once

#include <QtGlobal>

#include <functional>

// Work split into independent parts, done by the calling thread together with whichever threads of
// the global pool are free at the start. It never waits for a pool thread: with the pool busy (or
// when called from every one of its threads at once) the calling thread does all of it.
namespace parallel {

// Calls work(k) once for every k in [0, count), in no particular order and on several threads;
// returns when all are done. The first exception thrown by a call is rethrown here, after the
// calls already under way have ended; the parts not yet started are then skipped.
void forEach(qsizetype count, const std::function<void(qsizetype)> &work);

} // namespace parallel

#pragma once

// libmpv is opened on first use instead of with the program: it brings some two hundred shared
// libraries of its own (codecs, TLS, audio and display systems), whose loading at start would
// come before the first frame of the window. The program opens it on a background thread once
// the window is up, so that the first open of a stream does not wait for it either. Every libmpv
// function the player calls goes through this loader.
namespace mpv_library {

// Opens libmpv on a thread of its own, unless it is open or opening already, and starts and ends
// one player there so that the first real one starts quickly. Returns at once.
void loadAhead();

// Opens libmpv on this thread if no other thread does it (else waits for that thread). False
// when it cannot be opened; libmpv's functions then fail (mpv_create gives no player).
bool load();

} // namespace mpv_library

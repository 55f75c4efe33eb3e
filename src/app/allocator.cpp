// The program's allocator is jemalloc (linked into the executable only), set up here: its memory
// comes in transparent huge pages. On the virtual machines the program runs on, the first touch
// of every 4 KiB page costs tens of microseconds; a catalogue of 200,000 items touches some forty
// thousand of them, and a 2 MiB page costs about as much as one. One arena keeps the huge pages
// that threads leave partly used few.
//
// jemalloc reads this when it starts, before main().
extern "C" const char *malloc_conf; // NOLINT: jemalloc's own name and type
const char *malloc_conf = "thp:always,metadata_thp:always,narenas:1";

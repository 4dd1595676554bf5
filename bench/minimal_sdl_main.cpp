// The minimal SDL program as a process of its own, for start-up time and memory: prints
// "first frame presented" after its first frame, then runs the frames asked for (default 1) and exits.
#include <cstdio>
#include <cstdlib>

#include "bench/MinimalSdl.h"

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 1;
    wobble::bench::MinimalSdl sdl;
    if (!sdl.Ok()) return 1;
    for (long i = 0; i < frames; ++i) {
        sdl.Frame();
        if (i == 0) {
            std::fprintf(stderr, "first frame presented\n");
            std::fflush(stderr);
        }
    }
    return 0;
}

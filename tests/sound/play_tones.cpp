// Plays the tones given as FREQUENCY:MILLISECONDS arguments one after another
// and prints what each Beep returned, one line each, as soon as it returns.
// The tones up to each pause:MILLISECONDS are one play, given from inside an
// event handler as the window's "play" gives them; the pause then waits that
// long, as a person between two plays would. With --times first, each line
// also gives how long the call took in ms. The capture tests run it in a
// child process under a private ALSA configuration.
#include "Beep.h"
#include "EventDispatch.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

namespace {
bool times = false;

// False on an argument that is no tone.
bool PlayTone(const char* argument) {
    unsigned frequency = 0;
    unsigned milliseconds = 0;
    if (std::sscanf(argument, "%u:%u", &frequency, &milliseconds) != 2) {
        std::fprintf(stderr, "play_tones: expected FREQUENCY:MILLISECONDS, got %s\n", argument);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool played = Beep(frequency, milliseconds);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (times)
        std::printf("%d %.1f\n", played ? 1 : 0, took.count());
    else
        std::printf("%d\n", played ? 1 : 0);
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char** argv) {
    times = argc > 1 && std::string_view(argv[1]) == "--times";
    int i = times ? 2 : 1;
    while (i < argc) {
        bool ok = true;
        DispatchEvent([&] {
            for (unsigned pause = 0;
                 ok && i < argc && std::sscanf(argv[i], "pause:%u", &pause) != 1; ++i)
                ok = PlayTone(argv[i]);
        });
        if (!ok)
            return 2;
        unsigned milliseconds = 0;
        if (i < argc && std::sscanf(argv[i++], "pause:%u", &milliseconds) == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    return 0;
}

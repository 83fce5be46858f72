// Plays the tones given as FREQUENCY:MILLISECONDS arguments one after another
// and prints what each Beep returned, one line each, as soon as it returns.
// pause:MILLISECONDS ends the play so far and waits that long, as a person
// between two plays would. With --times first, each line also gives how long
// the call took in ms. The capture tests run it in a child process under a
// private ALSA configuration.
#include "Beep.h"
#include "SoundDevice.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    const bool times = argc > 1 && std::string_view(argv[1]) == "--times";
    for (int i = times ? 2 : 1; i < argc; ++i) {
        unsigned frequency = 0;
        unsigned milliseconds = 0;
        if (std::sscanf(argv[i], "pause:%u", &milliseconds) == 1) {
            EndOfTones();
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            continue;
        }
        if (std::sscanf(argv[i], "%u:%u", &frequency, &milliseconds) != 2) {
            std::fprintf(stderr, "play_tones: expected FREQUENCY:MILLISECONDS, got %s\n", argv[i]);
            return 2;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool played = Beep(frequency, milliseconds);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (times)
            std::printf("%d %.1f\n", played ? 1 : 0, took.count());
        else
            std::printf("%d\n", played ? 1 : 0);
        std::fflush(stdout);
    }
    return 0;
}

// Plays the tones given as FREQUENCY:MILLISECONDS arguments one after another
// and prints what each Beep returned, one line each. The capture tests run it
// in a child process under a private ALSA configuration.
#include "Beep.h"

#include <cstdio>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        unsigned frequency = 0;
        unsigned milliseconds = 0;
        if (std::sscanf(argv[i], "%u:%u", &frequency, &milliseconds) != 2) {
            std::fprintf(stderr, "play_tones: expected FREQUENCY:MILLISECONDS, got %s\n", argv[i]);
            return 2;
        }
        std::printf("%d\n", Beep(frequency, milliseconds) ? 1 : 0);
    }
    return 0;
}

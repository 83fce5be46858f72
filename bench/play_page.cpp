// Plays a page of sixteen generated bars at tempo 120 through the real Beep,
// as "play" does: four count-in beeps of 349 Hz, then the joined bar lines two
// characters at a time. Prints the tone count, how long the first call and
// the other calls took, and the CPU time of the whole play.
#include "Beep.h"
#include "brisvale00.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // every thread, the sound library's too
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
} // namespace

int main() {
    filltables();
    bs = 1;
    // Chords with and without black keys, so most note names sound.
    const int chords[16] = {0, 19, 10, 14, 2, 7, 12, 17, 4, 9, 16, 21, 6, 11, 18, 23};
    UnicodeString s1;
    for (int chord : chords)
        s1 += rndline(chord);
    const int t = 500;

    const double cpuBefore = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    // The first tone also waits for the stream to open and start; the rest
    // show how closely the calls keep time.
    auto firstDone = start;
    int tones = 0;
    for (int q = 0; q < 4; q++, tones++) {
        Beep(349, unsigned(t));
        if (q == 0)
            firstDone = std::chrono::steady_clock::now();
    }
    for (int p = 1; p < s1.Length(); p += 2, tones++)
        beepsound(s1.SubString(p, 2), t);
    const auto end = std::chrono::steady_clock::now();
    using Ms = std::chrono::duration<double, std::milli>;
    std::printf("tones=%d first_ms=%.1f rest_ms=%.1f cpu_ms=%.1f\n", tones,
                Ms(firstDone - start).count(), Ms(end - firstDone).count(), cpuMs() - cpuBefore);
}

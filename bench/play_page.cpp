// Plays a page of sixteen generated bars at tempo 120 through the program's
// own "make" and "play" on an offscreen window: four count-in beeps of
// 349 Hz, then the joined bar lines two characters at a time. Each tone goes
// to the sound device as Beep would send it, timed on its way back. Prints
// the tone count, how long the first call and the other calls took, and the
// CPU time of the whole play.
#include "Beep.h"
#include "SoundDevice.h"
#include "brisvale00.h"

#include <QApplication>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // every thread, the sound library's too
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TForm2 form(nullptr);
    // Chords with and without black keys, so most note names sound.
    const int chords[barCount] = {0, 19, 10, 14, 2, 7, 12, 17, 4, 9, 16, 21, 6, 11, 18, 23};
    const std::array<TComboBox*, barCount> selectors = {
        form.ComboBox1,  form.ComboBox2,  form.ComboBox3,  form.ComboBox4,
        form.ComboBox5,  form.ComboBox6,  form.ComboBox7,  form.ComboBox8,
        form.ComboBox9,  form.ComboBox10, form.ComboBox11, form.ComboBox12,
        form.ComboBox13, form.ComboBox14, form.ComboBox15, form.ComboBox16};
    for (int N = 0; N < barCount; N++)
        selectors[N]->SetItemIndex(chords[N]);
    form.ComboBox21->SetItemIndex(3); // tempo 120: 500 ms a note
    form.Button1Click(nullptr);

    // The first call also opens and starts the stream; the rest show how
    // closely the calls keep time.
    std::vector<Clock::time_point> returned;
    SetToneSink([&](unsigned frequency, unsigned milliseconds) {
        PlayOnSoundDevice(ToneWave(frequency, milliseconds * framesPerMs));
        returned.push_back(Clock::now());
    });
    const double cpuBefore = cpuMs();
    const auto start = Clock::now();
    form.Button2Click(nullptr);
    SetToneSink({});
    if (returned.empty())
        return 1;
    using Ms = std::chrono::duration<double, std::milli>;
    std::printf("tones=%zu first_ms=%.1f rest_ms=%.1f cpu_ms=%.1f\n", returned.size(),
                Ms(returned.front() - start).count(),
                Ms(returned.back() - returned.front()).count(), cpuMs() - cpuBefore);
}

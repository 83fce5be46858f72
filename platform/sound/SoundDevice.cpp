#include "SoundDevice.h"

#include "AlsaDevice.h"
#include "SoundClock.h"
#include "ToneStream.h"

namespace {
// The stream is closed before the device and clock it uses.
struct ProcessStream {
    AlsaDevice device;
    SteadySoundClock clock;
    ToneStream stream{device, clock};
};

// Made at the first tone, so a program that sounds none opens no device.
bool played = false;

ProcessStream& process() {
    static ProcessStream process;
    return process;
}
} // namespace

bool PlayOnSoundDevice(const ToneWave& tone) {
    played = true;
    return process().stream.play(tone);
}

void EndOfTones() {
    if (played)
        process().stream.endOfPlay();
}

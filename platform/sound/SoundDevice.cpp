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
} // namespace

bool PlayOnSoundDevice(const ToneWave& tone) {
    static ProcessStream process;
    return process.stream.play(tone);
}

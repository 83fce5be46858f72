/*
 * A set sink takes every tone, zero-length ones included; otherwise a zero-length tone returns
 * true without touching the device.
 */
#include "Beep.h"

#include "SoundDevice.h"

#include <utility>

namespace {
ToneSink toneSink;
}

void SetToneSink(ToneSink sink) {
    toneSink = std::move(sink);
}

bool Beep(unsigned frequency, unsigned milliseconds) {
    if (toneSink) {
        toneSink(frequency, milliseconds);
        return true;
    }
    if (milliseconds == 0)
        return true;
    return PlayOnSoundDevice(ToneWave(frequency, milliseconds * framesPerMs));
}

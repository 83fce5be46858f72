#include "Beep.h"

#include "SoundDevice.h"

namespace {
ToneSink toneSink = nullptr;
}

void SetToneSink(ToneSink sink) {
    toneSink = sink;
}

bool Beep(unsigned frequency, unsigned milliseconds) {
    if (toneSink) {
        toneSink(frequency, milliseconds);
        return true;
    }
    if (milliseconds == 0)
        return true;
    return PlayOnSoundDevice(ToneWave(frequency, milliseconds * kFramesPerMs));
}

#include "Beep.h"

// Placeholder until the ALSA stream lands.
namespace {
ToneSink toneSink = nullptr;
}

void SetToneSink(ToneSink sink) { toneSink = sink; }

bool Beep(unsigned frequency, unsigned milliseconds) {
    if (toneSink)
        toneSink(frequency, milliseconds);
    return true;
}

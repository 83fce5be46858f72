#pragma once
#include <functional>

// The tone call: a sine of `frequency` Hz for `milliseconds`; frequency 0 is
// a rest of that length. On a device that shows its queue it returns while
// the last quarter second of the tone (marginFrames, SoundDevice.h) is still
// queued, so the next tone follows without a gap; on one that shows none, or
// with no device, when the tone has ended by the clock. Either way N calls of
// t ms take N x t ms. False when no sound device could play it.
bool Beep(unsigned frequency, unsigned milliseconds);

// Tests swap the sound device for a recorder of (frequency, milliseconds),
// as they swap the message boxes (SetDialogPresenter); an empty sink puts the
// device back.
using ToneSink = std::function<void(unsigned frequency, unsigned milliseconds)>;
void SetToneSink(ToneSink sink);

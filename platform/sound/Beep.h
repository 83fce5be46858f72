#pragma once
#include <functional>

// The tone call: a sine of `frequency` Hz for `milliseconds`, returning once
// the tone has been played. Frequency 0 is a rest of that length.
bool Beep(unsigned frequency, unsigned milliseconds);

// Tests swap the sound device for a recorder of (frequency, milliseconds),
// as they swap the message boxes (SetDialogPresenter); an empty sink puts the
// device back.
using ToneSink = std::function<void(unsigned frequency, unsigned milliseconds)>;
void SetToneSink(ToneSink sink);

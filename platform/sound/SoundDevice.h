#pragma once
#include "ToneWave.h"

// Silence that leads a freshly started stream: a sound server waking a
// suspended output would otherwise swallow the start of the first tone. It
// is longer than the buffer we ask for, so the stream starts with a full one.
constexpr std::uint64_t kLeadInFrames = 200 * kFramesPerMs;

// Sounds `tone` on the default ALSA device, returning when it has nearly
// finished playing (see SoundDevice.cpp). Without a usable device it says so
// once on stderr, waits as long as the tone lasts and returns false; the
// device is tried again at the first tone after a pause.
bool PlayOnSoundDevice(const ToneWave& tone);

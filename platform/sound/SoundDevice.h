#pragma once
#include "ToneWave.h"

// Silence that leads a freshly started stream: a sound server waking a
// suspended output would otherwise swallow the start of the first tone.
// After a stall in the middle of a play the stream resumes without it.
constexpr std::uint64_t leadInFrames = 200 * framesPerMs;

// Silence after the last tone at exit: a sound server may end the stream
// before its last period has been heard, so that is cut instead of the tone.
constexpr std::uint64_t trailFrames = 100 * framesPerMs;

// What is still queued when a tone's call returns on a device that shows its
// queue. Where the sound server holds the queue (PulseAudio, PipeWire's
// PulseAudio service), a stop of the player shorter than this (less the
// device's period) is not heard, nor is a stall of PulseAudio itself; a
// stall of PipeWire stops its whole graph and costs every client holes
// however much is queued. The price: a call returns up to this long before
// its tone has ended, so the window comes back that much before the last
// tone of "play" has sounded. N calls of t ms still take N x t ms.
constexpr std::uint64_t marginFrames = 250 * framesPerMs;

// Sounds `tone` on ALSA's default device (on a PipeWire desktop, through its
// PulseAudio service), returning when no more than the margin of it is left
// to be heard (see ToneStream.cpp). A device that shows nothing queued (ALSA's
// null device, a file) keeps no time, so there the call returns when the tone
// has ended by the clock. Without a usable device it says so once on stderr,
// waits as long as the tone lasts and returns false; the device is tried
// again at the first tone after a pause.
bool PlayOnSoundDevice(const ToneWave& tone);

// The tones given so far are a play that is over: silence goes behind its
// last tone, and a tone after a pause starts afresh instead of on the old
// beat. The event dispatch says so when a handler returns; a program that
// plays outside it says so at each pause of its own.
void EndOfTones();

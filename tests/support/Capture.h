#pragma once
// Measures a recording of tones: 16-bit mono samples at 48 kHz, as the
// private sound server's recorder writes them (raw, little-endian). The sound
// tests and the playback benchmark find tones, pitches and clicks by these
// same rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

constexpr int rate = 48000;
constexpr double framesPerMs = rate / 1000.0;
// Half a period of the lowest tone (349 Hz) fits in this reach, so the
// largest |sample| within it follows the tone's loudness.
constexpr std::ptrdiff_t envelopeReach = 40;
// A tone sounds where that envelope stands at this share of the peak or
// above; below it lie the fades and any gap.
constexpr double toneLevel = 0.25;
// A sine up to 1047 Hz changes its slope by at most 1.9 % of its peak from one
// sample to the next; a step twice that is a click.
constexpr double clickRatio = 0.04;

struct Run {
    std::ptrdiff_t begin, end; // [begin, end)
};

// The whole samples of a raw recording; empty where it cannot be read.
std::vector<std::int16_t> ReadRaw(const std::string& path);

int Peak(const std::int16_t* samples, std::size_t count);
int Peak(const std::vector<std::int16_t>& x);

// The stretches where a tone sounds, in order.
std::vector<Run> Tones(const std::vector<std::int16_t>& x);

// The frequency of a steady tone from its rising zero crossings, each placed
// between its two samples: whole periods between the first and the last. 0
// where there are fewer than two.
double Pitch(const std::int16_t* samples, std::size_t count);

// The second difference at sample i, as a share of `peak`.
double Step(const std::vector<std::int16_t>& x, std::ptrdiff_t i, int peak);

// Where a step exceeds clickRatio, one click a millisecond at most.
std::vector<std::ptrdiff_t> Clicks(const std::vector<std::int16_t>& x);

} // namespace capture

#pragma once
#include <cstddef>
#include <cstdint>

constexpr unsigned sampleRate = 48000;
constexpr std::uint64_t framesPerMs = sampleRate / 1000;

// One tone as 16-bit mono samples: a sine that fades in and out with a short
// raised cosine inside its length, so neither end clicks and a repeated note
// is still heard as two. Frequency 0 is silence.
class ToneWave {
public:
    ToneWave(unsigned frequency, std::uint64_t frames) : frequency_(frequency), frames_(frames) {}

    unsigned frequency() const { return frequency_; }
    std::uint64_t frames() const { return frames_; }

    // The same tone from `frame` on, fading in there: what is left of it
    // when its start has to be dropped. The pitch keeps its phase.
    ToneWave resumedAt(std::uint64_t frame) const {
        ToneWave rest = *this;
        rest.start_ = frame;
        return rest;
    }
    std::uint64_t start() const { return start_; }

    // Writes the samples [first, first + count) of the tone, which must lie
    // inside [start(), frames()); the device takes a tone a piece at a time.
    void render(std::uint64_t first, std::int16_t* out, std::size_t count) const;

private:
    unsigned frequency_;
    std::uint64_t frames_;
    std::uint64_t start_ = 0;
};

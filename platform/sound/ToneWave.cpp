#include "ToneWave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
constexpr std::uint64_t fadeFrames = 5 * framesPerMs;
// Loud enough to hear, far enough from full scale to leave the listener's
// volume setting in charge.
constexpr double peak = 0.3 * 32767;

double sample(std::uint64_t phase, double gain) {
    const double turn = static_cast<double>(phase) / sampleRate;
    return peak * gain * std::sin(2 * std::numbers::pi * turn);
}

// One full-level turn of the sine, one entry per phase step. Inside a Qt
// program, floating-point code here runs many times slower than alone (on
// some processors Qt leaves the vector unit in a state that makes every such
// instruction wait), so the steady part of a tone is looked up, computed
// once, and only the fades are worked out sample by sample.
const std::array<std::int16_t, sampleRate>& fullLevel() {
    static const auto table = [] {
        std::array<std::int16_t, sampleRate> turn{};
        for (std::uint64_t phase = 0; phase < sampleRate; ++phase)
            turn[phase] = static_cast<std::int16_t>(std::lround(sample(phase, 1.0)));
        return turn;
    }();
    return table;
}
} // namespace

void ToneWave::render(std::uint64_t first, std::int16_t* out, std::size_t count) const {
    if (frequency_ == 0) {
        std::fill_n(out, count, std::int16_t{0});
        return;
    }
    // The phase counts in 1/sampleRate of a turn and stays an exact integer,
    // so the pitch does not drift however long the tone is.
    const std::uint64_t step = frequency_ % sampleRate;
    std::uint64_t phase = first % sampleRate * step % sampleRate;
    const std::uint64_t fade = std::min(fadeFrames, (frames_ - start_) / 2);
    const auto& steady = fullLevel();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t frame = first + i;
        const std::uint64_t fromEdge = std::min(frame - start_, frames_ - 1 - frame);
        if (fromEdge < fade) {
            const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / fade);
            out[i] = static_cast<std::int16_t>(std::lround(sample(phase, gain)));
        } else {
            out[i] = steady[phase];
        }
        phase = (phase + step) % sampleRate;
    }
}

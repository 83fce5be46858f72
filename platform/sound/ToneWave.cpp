#include "ToneWave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr std::uint64_t fadeFrames = 5 * framesPerMs;
// Loud enough to hear, far enough from full scale to leave the listener's
// volume setting in charge.
constexpr double peak = 0.3 * 32767;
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
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t frame = first + i;
        const std::uint64_t fromEdge = std::min(frame - start_, frames_ - 1 - frame);
        const double gain =
            fromEdge < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / fade) : 1.0;
        const double turn = static_cast<double>(phase) / sampleRate;
        out[i] = static_cast<std::int16_t>(
            std::lround(peak * gain * std::sin(2 * std::numbers::pi * turn)));
        phase = (phase + step) % sampleRate;
    }
}

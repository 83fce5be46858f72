/*
 * Reads a raw recording into samples and measures it with thresholds scaled by the recording's own
 * Peak. Tones marks maximal runs where a sliding-window envelope stays at or above toneLevel times
 * that peak. Pitch counts rising zero crossings, and Clicks flags samples whose second difference
 * is large against the peak. A silent or empty recording therefore yields no tones, pitch 0 and no
 * clicks.
 */
#include "Capture.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>

namespace capture {

std::vector<std::int16_t> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so the result is an empty vector.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Integer division drops an odd trailing byte.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    // Little-endian: the first byte is the low one, so bytes 0xFF, 0xFF give -1.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
    return samples;
}

int Peak(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    // Widening to int first lets abs(-32768) give 32768 without overflow.
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int{samples[i]}));
    return peak;
}

int Peak(const std::vector<std::int16_t>& x) {
    return Peak(x.data(), x.size());
}

namespace {
// The largest |sample| within envelopeReach of each sample.
std::vector<int> Envelope(const std::vector<std::int16_t>& x) {
    const std::ptrdiff_t n = std::ssize(x);
    std::vector<int> env(x.size());
    // The deque keeps indexes whose magnitudes fall from front to back, so its front is the
    // window's largest; each index enters and leaves once, giving linear time.
    std::deque<std::ptrdiff_t> window; // indexes of falling |x|
    std::ptrdiff_t next = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // Adds samples up to i + envelopeReach, so sample 100 sees samples 60 through 140.
        for (; next < n && next <= i + envelopeReach; ++next) {
            while (!window.empty() && std::abs(x[window.back()]) <= std::abs(x[next]))
                window.pop_back();
            window.push_back(next);
        }
        // Drops indexes left of the window; the last index added is at least i, so the deque is
        // never emptied here.
        while (window.front() < i - envelopeReach)
            window.pop_front();
        env[i] = std::abs(x[window.front()]);
    }
    return env;
}
} // namespace

std::vector<Run> Tones(const std::vector<std::int16_t>& x) {
    const double loud = toneLevel * Peak(x);
    const std::vector<int> env = Envelope(x);
    std::vector<Run> tones;
    // With loud at 0, every envelope value would pass and the whole recording would become one
    // tone.
    if (loud == 0)
        return tones;
    // With peak 20000 the threshold is 5000, and each maximal stretch at or above it becomes one
    // half-open Run.
    for (std::ptrdiff_t i = 0; i < std::ssize(x);) {
        if (env[i] < loud) {
            ++i;
            continue;
        }
        std::ptrdiff_t j = i;
        while (j < std::ssize(x) && env[j] >= loud)
            ++j;
        tones.push_back({i, j});
        i = j;
    }
    return tones;
}

double Pitch(const std::int16_t* samples, std::size_t count) {
    double first = 0, last = 0;
    int crossings = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Interpolates linearly between the two samples: -100 then 300 place the crossing a
            // quarter of the way past i - 1.
            last = (i - 1) + double(-samples[i - 1]) / (samples[i] - samples[i - 1]);
            if (crossings++ == 0)
                first = last;
        }
    }
    // Eleven crossings spanning 480 samples give 10 periods, so 10 * 48000 / 480 = 1000 Hz.
    return crossings < 2 ? 0 : (crossings - 1) * double(rate) / (last - first);
}

double Step(const std::vector<std::int16_t>& x, std::ptrdiff_t i, int peak) {
    // The 2.0 makes the sum double, so it cannot overflow int16; i must lie between 1 and size -
    // 2.
    return std::abs(x[i + 1] - 2.0 * x[i] + x[i - 1]) / peak;
}

std::vector<std::ptrdiff_t> Clicks(const std::vector<std::int16_t>& x) {
    const int peak = Peak(x);
    const auto perMs = std::ptrdiff_t(framesPerMs);
    std::vector<std::ptrdiff_t> clicks;
    // A zero peak would divide by zero in Step. A click closer than 48 samples to the last kept
    // one is skipped, so a burst yields one click per millisecond.
    for (std::ptrdiff_t i = 1; peak > 0 && i + 1 < std::ssize(x); ++i)
        if (Step(x, i, peak) > clickRatio && (clicks.empty() || i - clicks.back() >= perMs))
            clicks.push_back(i);
    return clicks;
}

} // namespace capture

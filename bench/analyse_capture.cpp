// Measures a recording of a play: raw 16-bit mono samples at 48 kHz, from a
// real-time sink. Prints the timing rows of the playback table.
//   analyse_capture FILE TONES TONE_MS
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr double kFramesPerMs = 48.0;
// Half a period of the lowest tone (349 Hz) fits in this reach, so the
// largest |sample| within it follows the tone's loudness.
constexpr std::ptrdiff_t kEnvelopeReach = 40;
// A sine up to 1047 Hz changes its slope by at most 1.9 % of its peak from one
// sample to the next; a step twice that is a click.
constexpr double kClickRatio = 0.04;

struct Run {
    std::ptrdiff_t begin, end; // [begin, end)
};

std::vector<std::int16_t> readSamples(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
    return samples;
}

// The largest |sample| within kEnvelopeReach of each sample.
std::vector<int> envelope(const std::vector<std::int16_t>& x) {
    const std::ptrdiff_t n = std::ssize(x);
    std::vector<int> env(x.size());
    std::deque<std::ptrdiff_t> window; // indexes of falling |x|
    std::ptrdiff_t next = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        for (; next < n && next <= i + kEnvelopeReach; ++next) {
            while (!window.empty() && std::abs(x[window.back()]) <= std::abs(x[next]))
                window.pop_back();
            window.push_back(next);
        }
        while (window.front() < i - kEnvelopeReach)
            window.pop_front();
        env[i] = std::abs(x[window.front()]);
    }
    return env;
}

// The longest run of exact zeros inside `within`; where there is none, the
// empty run at the quietest sample.
Run longestSilence(const std::vector<std::int16_t>& x, Run within) {
    Run best{within.begin, within.begin};
    int quietest = 1 << 16;
    for (std::ptrdiff_t i = within.begin; i < within.end;) {
        if (x[i] != 0) {
            if (best.end == best.begin && std::abs(x[i]) < quietest) {
                quietest = std::abs(x[i]);
                best = {i, i};
            }
            ++i;
            continue;
        }
        std::ptrdiff_t j = i;
        while (j < within.end && x[j] == 0)
            ++j;
        if (j - i > best.end - best.begin)
            best = {i, j};
        i = j;
    }
    return best;
}

double ms(double frames) {
    return frames / kFramesPerMs;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: analyse_capture FILE TONES TONE_MS\n");
        return 2;
    }
    const std::vector<std::int16_t> x = readSamples(argv[1]);
    const int expectedTones = std::atoi(argv[2]);
    const double toneFrames = std::atof(argv[3]) * kFramesPerMs;
    int peak = 0;
    for (std::int16_t s : x)
        peak = std::max(peak, std::abs(int(s)));
    if (peak == 0) {
        std::fprintf(stderr, "analyse_capture: the recording is silent\n");
        return 1;
    }

    // Tones are where the envelope stands above a quarter of the peak; the
    // quiet stretches between them hold the fades and any gap.
    const std::vector<int> env = envelope(x);
    std::vector<Run> tones;
    for (std::ptrdiff_t i = 0; i < std::ssize(x);) {
        if (env[i] * 4 < peak) {
            ++i;
            continue;
        }
        std::ptrdiff_t j = i;
        while (j < std::ssize(x) && env[j] * 4 >= peak)
            ++j;
        tones.push_back({i, j});
        i = j;
    }

    // Each tone runs from the end of the silence before it to the start of
    // the silence after it; samples that round to zero in its fades count as
    // silence, about 0.1 ms at either end.
    std::vector<Run> silences;
    for (std::size_t k = 0; k <= tones.size(); ++k) {
        const std::ptrdiff_t from = k == 0 ? 0 : tones[k - 1].end;
        const std::ptrdiff_t to = k == tones.size() ? std::ssize(x) : tones[k].begin;
        silences.push_back(longestSilence(x, {from, to}));
    }
    double largestGap = 0, largestOnsetError = 0, largestDurationError = 0;
    double lowestPitch = 1e9, highestPitch = 0;
    const std::ptrdiff_t firstOnset = silences[0].end;
    for (std::size_t k = 0; k < tones.size(); ++k) {
        const std::ptrdiff_t onset = silences[k].end;
        const std::ptrdiff_t end = silences[k + 1].begin;
        if (k > 0)
            largestGap = std::max(largestGap, ms(silences[k].end - silences[k].begin));
        const double onsetError = onset - (firstOnset + double(k) * toneFrames);
        if (std::abs(onsetError) > std::abs(largestOnsetError))
            largestOnsetError = onsetError;
        const double durationError = (end - onset) - toneFrames;
        if (std::abs(durationError) > std::abs(largestDurationError))
            largestDurationError = durationError;
        // Rising zero crossings away from the fades give the pitch.
        int crossings = 0;
        const std::ptrdiff_t from = onset + 480, to = end - 480;
        for (std::ptrdiff_t i = from + 1; i < to; ++i)
            crossings += x[i - 1] < 0 && x[i] >= 0;
        if (to > from) {
            const double hertz = crossings * 48000.0 / double(to - from);
            lowestPitch = std::min(lowestPitch, hertz);
            highestPitch = std::max(highestPitch, hertz);
        }
    }

    // Clicks: a second difference beyond what any tone makes; one click a ms.
    int clicks = 0;
    double largestStep = 0;
    std::ptrdiff_t lastClick = -48;
    for (std::ptrdiff_t i = 1; i + 1 < std::ssize(x); ++i) {
        const double step = std::abs(x[i + 1] - 2.0 * x[i] + x[i - 1]) / peak;
        largestStep = std::max(largestStep, step);
        if (step > kClickRatio && i - lastClick >= 48) {
            ++clicks;
            lastClick = i;
            if (clicks <= 5)
                std::fprintf(stderr, "click at %.3f s (%.1f %% of the peak)\n", i / 48000.0,
                             100 * step);
        }
    }

    std::printf("| tones found | %zu of %d, %.0f to %.0f Hz |\n", tones.size(), expectedTones,
                lowestPitch, highestPitch);
    std::printf("| largest gap between consecutive tones | %.2f ms |\n", largestGap);
    std::printf("| largest onset error against the %.0f ms grid | %+.2f ms |\n",
                toneFrames / kFramesPerMs, ms(largestOnsetError));
    std::printf("| largest duration error | %+.2f ms |\n", ms(largestDurationError));
    std::printf(
        "| clicks | %d (largest sample step %.1f %% of the peak; a click is over %.0f %%) |\n",
        clicks, 100 * largestStep, 100 * kClickRatio);
    return tones.size() == std::size_t(expectedTones) ? 0 : 1;
}

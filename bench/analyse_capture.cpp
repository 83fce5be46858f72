// Measures a recording of a play: raw 16-bit mono samples at 48 kHz, from a
// real-time sink. Prints the measured cells of one row of the playback table.
//   analyse_capture FILE TONES TONE_MS
#include "Capture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using capture::framesPerMs;
using capture::Run;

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
    return frames / framesPerMs;
}

std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: analyse_capture FILE TONES TONE_MS\n");
        return 2;
    }
    const std::vector<std::int16_t> x = capture::ReadRaw(argv[1]);
    const int expectedTones = std::atoi(argv[2]);
    const double toneMs = std::atof(argv[3]);
    const double toneFrames = toneMs * framesPerMs;
    const int peak = capture::Peak(x);
    if (peak == 0) {
        std::fprintf(stderr, "analyse_capture: the recording is silent\n");
        return 1;
    }

    // Between the tones lie the fades and any gap.
    const std::vector<Run> tones = capture::Tones(x);

    // Each tone runs from the end of the silence before it to the start of
    // the silence after it; samples that round to zero in its fades count as
    // silence, about 0.1 ms at either end.
    std::vector<Run> silences;
    for (std::size_t k = 0; k <= tones.size(); ++k) {
        const std::ptrdiff_t from = k == 0 ? 0 : tones[k - 1].end;
        const std::ptrdiff_t to = k == tones.size() ? std::ssize(x) : tones[k].begin;
        silences.push_back(longestSilence(x, {from, to}));
    }
    // A hole is a gap over 1 ms, more than the fades' rounding. The tone
    // after a hole may have lost its start on purpose, so its onset and
    // length are left out; later tones must be back on the grid.
    constexpr double holeMs = 1.0;
    int holes = 0;
    double largestHole = 0, largestGap = 0, largestOnsetError = 0, largestDurationError = 0;
    double lowestPitch = 1e9, highestPitch = 0;
    const std::ptrdiff_t firstOnset = silences[0].end;
    for (std::size_t k = 0; k < tones.size(); ++k) {
        const std::ptrdiff_t onset = silences[k].end;
        const std::ptrdiff_t end = silences[k + 1].begin;
        const double gap = k > 0 ? ms(silences[k].end - silences[k].begin) : 0;
        const bool afterHole = gap > holeMs;
        const bool beforeHole =
            k + 1 < tones.size() && ms(silences[k + 1].end - silences[k + 1].begin) > holeMs;
        holes += afterHole;
        largestHole = std::max(largestHole, afterHole ? gap : 0);
        largestGap = std::max(largestGap, afterHole ? 0 : gap);
        const double onsetError =
            onset - (firstOnset + std::round(double(onset - firstOnset) / toneFrames) * toneFrames);
        if (!afterHole && std::abs(onsetError) > std::abs(largestOnsetError))
            largestOnsetError = onsetError;
        const double durationError = (end - onset) - toneFrames;
        if (!afterHole && !beforeHole && std::abs(durationError) > std::abs(largestDurationError))
            largestDurationError = durationError;
        // Away from the fades.
        const std::ptrdiff_t from = onset + 480, to = end - 480;
        if (to > from) {
            const double hertz = capture::Pitch(x.data() + from, to - from);
            lowestPitch = std::min(lowestPitch, hertz);
            highestPitch = std::max(highestPitch, hertz);
        }
    }

    const std::vector<std::ptrdiff_t> clicks = capture::Clicks(x);
    for (std::size_t k = 0; k < clicks.size() && k < 5; ++k)
        std::fprintf(stderr, "click at %.3f s (%.1f %% of the peak)\n",
                     clicks[k] / double(capture::rate), 100 * capture::Step(x, clicks[k], peak));
    double largestStep = 0;
    for (std::ptrdiff_t i = 1; i + 1 < std::ssize(x); ++i)
        largestStep = std::max(largestStep, capture::Step(x, i, peak));

    // The last tone shows whether the stream was cut at exit.
    const double lastError =
        tones.empty() ? 0 : ms(silences.back().begin - silences[tones.size() - 1].end) - toneMs;
    // Cells of one table row: tones, holes (largest), clicks, largest onset
    // error, largest duration error, last tone's length error.
    std::printf("%zu of %d | %d%s | %zu | %+.2f ms | %+.2f ms | %+.2f ms", tones.size(),
                expectedTones, holes, holes ? (" (" + fixed(largestHole) + " ms)").c_str() : "",
                clicks.size(), ms(largestOnsetError), ms(largestDurationError), lastError);
    std::fprintf(stderr,
                 "pitches %.0f to %.0f Hz, largest other gap %.2f ms, largest step %.1f %%\n",
                 lowestPitch, highestPitch, largestGap, 100 * largestStep);
    return tones.size() == std::size_t(expectedTones) ? 0 : 1;
}

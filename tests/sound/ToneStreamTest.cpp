// The tone stream's timing decisions against a fake sound server on a fake
// clock: where every tone is heard and when every call returns, with stalls,
// pauses and devices that misbehave as real ones do.
#include "ToneStream.h"
#include "FakeSound.h"
#include "SoundDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {
struct Step {
    enum Kind { Tone, EndOfPlay, Pause } kind;
    unsigned ms = 0;
};
Step Tone(unsigned ms) {
    return {Step::Tone, ms};
}
Step Pause(unsigned ms) {
    return {Step::Pause, ms};
}
const Step endOfPlay{Step::EndOfPlay};

// Six tones of 500 ms: the play every case starts from.
std::vector<Step> Play(std::vector<Step> after = {}) {
    std::vector<Step> steps(6, Tone(500));
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}

struct StreamCase {
    const char* name;
    FakeDevice::Knobs device;
    std::vector<Step> steps;
    std::vector<ProcessStop> stops;
    // Per tone: where its first frame is (or would have been) heard, ms after
    // the first call; and how much of it is heard.
    std::vector<double> starts, heard;
    // Per call: when it returned, and what.
    std::vector<double> returns;
    std::string results;
    // All the silence heard: lead-ins, trails, a resumed stream's start.
    double silence;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name;
}

// Tones get pitches of their own, so every frame heard tells its tone.
unsigned PitchOf(std::size_t tone) {
    return 200 + 10 * unsigned(tone);
}

double MsAfterOrigin(FakeTime at) {
    return std::chrono::duration<double, std::milli>(at - FakeClock::origin).count();
}

class ToneStreamCases : public ::testing::TestWithParam<StreamCase> {};

// Exact but for the stream's rounding to microseconds and its look for a
// cycle every 0.25 ms.
constexpr double within = 0.3;

TEST_P(ToneStreamCases, EveryToneWhereTheBeatPutsItAndEveryReturnOnTime) {
    const StreamCase& c = GetParam();
    FakeClock clock(c.stops);
    FakeDevice device(clock, c.device);
    std::vector<double> returns;
    std::string results;
    std::size_t tones = 0;
    {
        ToneStream stream(device, clock);
        for (const Step& step : c.steps) {
            if (step.kind == Step::Tone) {
                const bool played = stream.play(ToneWave(PitchOf(tones++), step.ms * framesPerMs));
                returns.push_back(clock.msSinceOrigin());
                results += played ? '1' : '0';
            } else if (step.kind == Step::EndOfPlay) {
                stream.endOfPlay();
            } else {
                clock.sleepUntil(clock.now() + Ms(step.ms));
            }
        }
    }
    std::map<unsigned, std::vector<FakeDevice::Piece>> byPitch;
    double silence = 0;
    for (const FakeDevice::Piece& piece : device.heard()) {
        if (piece.frequency == 0)
            silence += double(piece.count) / framesPerMs;
        else
            byPitch[piece.frequency].push_back(piece);
    }
    ASSERT_EQ(c.starts.size(), tones);
    for (std::size_t t = 0; t < tones; ++t) {
        SCOPED_TRACE("tone " + std::to_string(t));
        // Where the tone's first frame is heard, or would have been had it
        // not been cut: every piece of it must agree.
        double earliest = 1e9, latest = -1e9, heard = 0;
        for (const FakeDevice::Piece& piece : byPitch[PitchOf(t)]) {
            const double start =
                MsAfterOrigin(piece.heardAt) - double(piece.toneFrame) / framesPerMs;
            earliest = std::min(earliest, start);
            latest = std::max(latest, start);
            heard += double(piece.count) / framesPerMs;
        }
        EXPECT_NEAR(heard, c.heard[t], within);
        if (heard > 0) {
            EXPECT_NEAR(earliest, c.starts[t], within);
            EXPECT_NEAR(latest, c.starts[t], within);
        }
    }
    ASSERT_EQ(returns.size(), c.returns.size());
    for (std::size_t i = 0; i < returns.size(); ++i)
        EXPECT_NEAR(returns[i], c.returns[i], within) << "call " << i;
    EXPECT_EQ(results, c.results);
    EXPECT_NEAR(silence, c.silence, within);
}

const FakeDevice::Knobs server{};
const FakeDevice::Knobs unreportedDry{.reportsRunDry = false};
// As PipeWire's PulseAudio service: cycles of 21.3 ms, the first 7 ms after
// the first call, a queue run dry left running, and no delay to read before
// a stream has started.
const FakeDevice::Knobs graphCycles{
    .reportsRunDry = false, .cycles = true, .cyclePhaseMs = 7, .delayOnceStarted = true};

// A stop of 700 ms from 1400 ms holds the third call past the end of its
// tone at 1700 ms: the queue runs dry, and the restarted stream's beat is
// placed once a report from after room has surely come (42 ms after the
// stop, room having come at once). By then 85 ms of silence are queued (the
// three periods it starts on and one topped up), so the fourth tone's first
// 485 ms are due; the rest of the play keeps the old beat.
const std::vector<double> cutFourth{500, 500, 500, 500 - 485.31, 500, 500};

INSTANTIATE_TEST_SUITE_P(
    Timing, ToneStreamCases,
    ::testing::Values(
        // Led in by 200 ms; each call returns with the margin (250 ms) to go.
        // The play's trail and the one at exit follow the last tone. Every
        // handler's return ends a play: a second one adds nothing.
        StreamCase{.name = "SteadyPlay",
                   .device = server,
                   .steps = Play({endOfPlay, endOfPlay}),
                   .stops = {},
                   .starts = {200, 700, 1200, 1700, 2200, 2700},
                   .heard = {500, 500, 500, 500, 500, 500},
                   .returns = {450, 950, 1450, 1950, 2450, 2950},
                   .results = "111111",
                   .silence = 400},
        // The margin bridges it: only the call returns late.
        StreamCase{.name = "CallerStopShorterThanTheMargin",
                   .device = server,
                   .steps = Play({endOfPlay}),
                   .stops = {{2400, 200}},
                   .starts = {200, 700, 1200, 1700, 2200, 2700},
                   .heard = {500, 500, 500, 500, 500, 500},
                   .returns = {450, 950, 1450, 1950, 2600, 2950},
                   .results = "111111",
                   .silence = 400},
        StreamCase{.name = "CallerStopLongerThanTheMarginRunDryReported",
                   .device = server,
                   .steps = Play({endOfPlay}),
                   .stops = {{1400, 700}},
                   .starts = {200, 700, 1200, 1700, 2200, 2700},
                   .heard = cutFourth,
                   .returns = {450, 950, 2100, 2142, 2450, 2950},
                   .results = "111111",
                   .silence = 485.33},
        StreamCase{.name = "CallerStopLongerThanTheMarginRunDryUnreported",
                   .device = unreportedDry,
                   .steps = Play({endOfPlay}),
                   .stops = {{1400, 700}},
                   .starts = {200, 700, 1200, 1700, 2200, 2700},
                   .heard = cutFourth,
                   .returns = {450, 950, 2100, 2142, 2450, 2950},
                   .results = "111111",
                   .silence = 485.33},
        // A started stream shows nothing queued for its first 400 ms. Until
        // it has shown a queue, the first call keeps time by the clock; once
        // it has, the server keeps time. The restart finds no report to place
        // its beat by (up to 300 ms), so the beat stays where the silence,
        // topped up meanwhile, ends (2441 ms); the calls after it return at
        // once rather than take their tones' time by the clock (which would
        // run the queue dry again).
        StreamCase{.name = "NothingShownJustAfterARestart",
                   .device = {.blindAfterStartMs = 400},
                   .steps = Play({endOfPlay}),
                   .stops = {{1400, 700}},
                   .starts = {200, 700, 1200, 1700, 2200, 2700},
                   .heard = {500, 500, 500, 0, 500 - 262.65, 500},
                   .returns = {500, 950, 2100, 2400, 2400, 2400},
                   .results = "111111",
                   .silence = 662.67},
        // The whole process stops over the last call's return: its tone is
        // heard whole, no trail goes into the queue run dry, and the next
        // play is led in afresh.
        StreamCase{.name = "ProcessStopOverTheEndOfAPlay",
                   .device = server,
                   .steps = Play({endOfPlay, Pause(1000), Tone(500), endOfPlay}),
                   .stops = {{2900, 800}},
                   .starts = {200, 700, 1200, 1700, 2200, 2700, 4900},
                   .heard = {500, 500, 500, 500, 500, 500, 500},
                   .returns = {450, 950, 1450, 1950, 2450, 3700, 5150},
                   .results = "1111111",
                   .silence = 600},
        // The trail ends the first play; the queue runs dry in the pause,
        // and the next play is led in again rather than put on the old beat.
        StreamCase{.name = "PauseBetweenPlays",
                   .device = server,
                   .steps = {Tone(500), Tone(500), endOfPlay, Pause(1000), Tone(500), Tone(500),
                             endOfPlay},
                   .stops = {},
                   .starts = {200, 700, 2150, 2650},
                   .heard = {500, 500, 500, 500},
                   .returns = {450, 950, 2400, 2900},
                   .results = "1111",
                   .silence = 700},
        // The stream starts at the graph's next cycle, 7 ms after the call,
        // and every call returns by the beat found at a cycle.
        StreamCase{.name = "StartAtTheNextCycle",
                   .device = graphCycles,
                   .steps = Play({endOfPlay}),
                   .stops = {},
                   .starts = {207, 707, 1207, 1707, 2207, 2707},
                   .heard = {500, 500, 500, 500, 500, 500},
                   .returns = {457, 957, 1457, 1957, 2457, 2957},
                   .results = "111111",
                   .silence = 400},
        // Restarted on 64 ms of silence, the new stream starts at the next
        // cycle (2119 ms); found there, the beat says the fourth tone's
        // first 476 ms are due. Each call finds its cycle first (the call
        // after the restart at 2140.3 ms), to the look's 0.25 ms.
        StreamCase{.name = "StartAtTheNextCycleAfterALongStop",
                   .device = graphCycles,
                   .steps = Play({endOfPlay}),
                   .stops = {{1400, 700}},
                   .starts = {207, 707, 1207, 1707, 2207, 2707},
                   .heard = {500, 500, 500, 500 - 476, 500, 500},
                   .returns = {457, 957, 2100, 2140.5, 2457, 2957.33},
                   .results = "111111",
                   .silence = 464},
        // The sink mixes 15 ms ahead and cannot rewind: every start is heard
        // that much later, which the server's report shows only 20 ms after
        // it has taken some of the stream. Restarted after the stop, the
        // stream sounds from 2115 ms; room comes at 2116 ms, the report is
        // right from 2135 ms, and the beat is placed at 2172 ms, behind
        // 128 ms of silence: the fourth tone is due whole and the fifth's
        // first 28 ms, and the rest keeps the old beat.
        StreamCase{.name = "RestartOnASinkThatMixesAheadWithoutRewinding",
                   .device = {.mixAheadMs = 15, .staleReportMs = 20},
                   .steps = Play({endOfPlay}),
                   .stops = {{1400, 700}},
                   .starts = {215, 715, 1215, 1715, 2215, 2715},
                   .heard = {500, 500, 500, 0, 500 - 28, 500},
                   .returns = {465, 965, 2100, 2172, 2465, 2965},
                   .results = "111111",
                   .silence = 528},
        // Lost at the third call: what it held is cut, and every call still
        // takes its tone's time, the device's queue included.
        StreamCase{.name = "WritesFailForGood",
                   .device = {.failFromMs = 900, .failWrites = 1 << 30, .writeError = -EIO},
                   .steps = Play({endOfPlay}),
                   .stops = {},
                   .starts = {200, 700, 0, 0, 0, 0},
                   .heard = {500, 250, 0, 0, 0, 0},
                   .returns = {450, 950, 1500, 2000, 2500, 3000},
                   .results = "110000",
                   .silence = 200},
        // A suspend that the device comes back from changes nothing.
        StreamCase{.name = "AWriteMeetsASuspend",
                   .device = {.failFromMs = 900, .failWrites = 1, .writeError = -ESTRPIPE},
                   .steps = Play({endOfPlay}),
                   .stops = {},
                   .starts = {200, 700, 1200, 1700, 2200, 2700},
                   .heard = {500, 500, 500, 500, 500, 500},
                   .returns = {450, 950, 1450, 1950, 2450, 2950},
                   .results = "111111",
                   .silence = 400},
        // A tone longer than the room waits for it; stopped there past the
        // queue, the write finds it run dry and goes on from the beat: the
        // rest of the long tone and 145 ms of the next are due.
        StreamCase{.name = "RunDryWhileALongToneWaitsForRoom",
                   .device = server,
                   .steps = {Tone(500), Tone(1200), Tone(500), endOfPlay},
                   .stops = {{460, 1500}},
                   .starts = {200, 700, 1900},
                   .heard = {500, 1050, 500 - 145.4},
                   .returns = {450, 2002, 2150},
                   .results = "111",
                   .silence = 485.33},
        // A tone longer than the room waits for it; the server makes room a
        // cycle at a time, and each wait wakes a dozen times, a ms apart,
        // without room first: the play goes on unharmed.
        StreamCase{.name = "WakeUpsWithoutRoom",
                   .device = {.reportsRunDry = false,
                              .cycles = true,
                              .cyclePhaseMs = 7,
                              .delayOnceStarted = true,
                              .wakeupsWithoutRoom = 12},
                   .steps = {Tone(500), Tone(1200), Tone(500), endOfPlay},
                   .stops = {},
                   .starts = {207, 707, 1907},
                   .heard = {500, 1200, 500},
                   .returns = {457, 1657.08, 2157.08},
                   .results = "111",
                   .silence = 400},
        // Like ALSA's null device, it shows nothing queued: each call takes
        // its tone's time by the clock. No trail but the one at exit.
        StreamCase{.name = "NothingShownQueued",
                   .device = {.reportsQueue = false},
                   .steps = Play({endOfPlay}),
                   .stops = {},
                   .starts = {200, 700, 1200, 1700, 2200, 2700},
                   .heard = {500, 500, 500, 500, 500, 500},
                   .returns = {500, 1000, 1500, 2000, 2500, 3000},
                   .results = "111111",
                   .silence = 300}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });
} // namespace

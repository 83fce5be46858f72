// Plays tones in a child process whose ALSA configuration sends the default
// device into a WAV file, then checks what was written, sample by sample.
#include "Capture.h"
#include "SoundDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct Tone {
    unsigned frequency;
    unsigned milliseconds;
};

struct Wav {
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    std::vector<std::int16_t> samples;
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

unsigned LittleEndian(const std::string& bytes, std::size_t at, int size) {
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Reads the format and the data chunk; a data chunk whose length does not
// match the file (the header was never completed) is returned empty.
Wav ReadWav(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    Wav wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return wav;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = LittleEndian(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            wav.channels = LittleEndian(bytes, body + 2, 2);
            wav.rate = LittleEndian(bytes, body + 4, 4);
            wav.bits = LittleEndian(bytes, body + 14, 2);
        } else if (id == "data" && body + size == bytes.size()) {
            wav.samples.resize(size / 2);
            for (std::size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = static_cast<std::int16_t>(LittleEndian(bytes, body + 2 * i, 2));
        }
        at = body + size + size % 2;
    }
    return wav;
}

using capture::Peak;

// The checks for one sounding tone of `count` samples. The middle part
// leaves out 10 ms at each end for the fades.
void ExpectTone(const std::int16_t* tone, std::size_t count, unsigned frequency) {
    const std::size_t edge = 10 * framesPerMs;
    ASSERT_GE(count, 4 * edge) << "the checks need tones of 40 ms or more";
    const std::int16_t* middle = tone + edge;
    const std::size_t middleCount = count - 2 * edge;
    const int peak = Peak(middle, middleCount);
    ASSERT_GT(peak, 1000) << "the tone is all but silent";

    EXPECT_NEAR(capture::Pitch(middle, middleCount), frequency, 1.0);

    // Full level from period to period: no gap and no dip inside the tone.
    const std::size_t period = sampleRate / frequency + 1;
    for (std::size_t at = 0; at + period <= middleCount; at += period)
        ASSERT_GE(Peak(middle + at, period), peak * 9 / 10) << "dip at frame " << edge + at;

    // Silent ends and a short fade at each, so neighbours do not click and a
    // repeated note is heard twice.
    EXPECT_LE(std::abs(tone[0]), peak / 100);
    EXPECT_LE(std::abs(tone[count - 1]), peak / 100);
    EXPECT_LE(Peak(tone, framesPerMs), peak / 2);
    EXPECT_LE(Peak(tone + count - framesPerMs, framesPerMs), peak / 2);

    // No step bigger than the sine's own steepest one: no click, no phase jump.
    const double steepest = peak * 2 * std::numbers::pi * frequency / sampleRate;
    for (std::size_t i = 1; i < count; ++i)
        ASSERT_LE(std::abs(tone[i] - tone[i - 1]), steepest * 1.05 + 2) << "at frame " << i;
}

struct Capture {
    int exitCode = -1;
    std::string out;
    std::string err;
    Wav wav;
};

class BeepCapture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zarvane-sound-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs play_tones with `device` as the whole ALSA configuration.
    Capture play(const std::string& device, const std::vector<Tone>& tones) {
        std::ofstream(dir_ / "asoundrc") << device << "\n";
        std::ostringstream command;
        command << "ALSA_CONFIG_PATH='" << (dir_ / "asoundrc").string() << "' '" << PLAY_TONES_PATH
                << "'";
        for (const Tone& tone : tones)
            command << ' ' << tone.frequency << ':' << tone.milliseconds;
        command << " >'" << (dir_ / "out.txt").string() << "' 2>'" << (dir_ / "err.txt").string()
                << "'";
        const int status = std::system(command.str().c_str());
        Capture capture;
        capture.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        capture.out = ReadFile(dir_ / "out.txt");
        capture.err = ReadFile(dir_ / "err.txt");
        capture.wav = ReadWav(wavFile());
        return capture;
    }

    fs::path wavFile() const { return dir_ / "out.wav"; }

    std::string fileDevice() const {
        return "pcm.!default { type file; slave.pcm { type null }; file \"" + wavFile().string() +
               "\"; format \"wav\" }";
    }

    fs::path dir_;
};

struct CaptureCase {
    const char* name;
    std::vector<Tone> tones;
};

void PrintTo(const CaptureCase& capture, std::ostream* out) {
    *out << capture.name;
}

class BeepCaptureCases : public BeepCapture, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(BeepCaptureCases, WritesEachToneSampleExactAndBackToBack) {
    const std::vector<Tone>& tones = GetParam().tones;
    const Capture capture = play(fileDevice(), tones);
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    EXPECT_EQ(capture.err, "");
    std::string allPlayed;
    for (std::size_t i = 0; i < tones.size(); ++i)
        allPlayed += "1\n";
    EXPECT_EQ(capture.out, allPlayed);

    const Wav& wav = capture.wav;
    ASSERT_EQ(wav.channels, 1u);
    ASSERT_EQ(wav.rate, sampleRate);
    ASSERT_EQ(wav.bits, 16u);
    std::uint64_t frames = leadInFrames;
    for (const Tone& tone : tones)
        frames += tone.milliseconds * framesPerMs;
    ASSERT_EQ(wav.samples.size(), frames + trailFrames);
    EXPECT_EQ(Peak(wav.samples.data() + frames, trailFrames), 0) << "the trail is not silent";

    const std::int16_t* at = wav.samples.data();
    EXPECT_EQ(Peak(at, leadInFrames), 0) << "the lead-in is not silent";
    at += leadInFrames;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        const std::size_t count = tones[i].milliseconds * framesPerMs;
        if (tones[i].frequency == 0)
            EXPECT_EQ(Peak(at, count), 0) << "the rest is not silent";
        else if (count > 0)
            ExpectTone(at, count, tones[i].frequency);
        at += count;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tones, BeepCaptureCases,
    ::testing::Values(CaptureCase{"OneTone", {{440, 100}}},
                      CaptureCase{"RepeatedNote", {{523, 120}, {523, 120}}},
                      CaptureCase{"CountInPitchAndHighC", {{349, 500}, {1047, 500}}},
                      CaptureCase{"RestBetweenTones", {{880, 60}, {0, 50}, {349, 80}}},
                      // Lengths that are no multiple of any likely write size.
                      CaptureCase{"OddLengthsAndAnEmptyTone", {{659, 41}, {740, 0}, {988, 43}}},
                      CaptureCase{"LongToneKeepsItsPitch", {{554, 1700}}}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

struct BrokenDeviceCase {
    const char* name;
    const char* device;
};

void PrintTo(const BrokenDeviceCase& broken, std::ostream* out) {
    *out << broken.name;
}

class BeepWithoutDevice : public BeepCapture,
                          public ::testing::WithParamInterface<BrokenDeviceCase> {};

TEST_P(BeepWithoutDevice, SaysSoOnceAndGoesOnSilently) {
    // The first tone is longer than the device's buffer, so its failing
    // writes are not all held back in it.
    const Capture capture = play(GetParam().device, {{440, 1500}, {0, 30}, {349, 40}});
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    EXPECT_EQ(capture.out, "0\n0\n0\n");
    EXPECT_EQ(std::count(capture.err.begin(), capture.err.end(), '\n'), 1) << capture.err;
    EXPECT_NE(capture.err.find("zarvane: no sound device ("), std::string::npos) << capture.err;
    EXPECT_NE(capture.err.find("); playing silently\n"), std::string::npos) << capture.err;
}

// Unheard tones still take their time, so a play keeps its length; so does
// what the device held when it was lost. A lower bound only: starting the
// child adds to it. The first tone is longer than the device's buffer, so
// failing writes show before the end.
TEST_P(BeepWithoutDevice, EachToneStillTakesItsTime) {
    const auto start = std::chrono::steady_clock::now();
    const Capture capture = play(GetParam().device, {{440, 1500}, {0, 300}, {349, 400}});
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    EXPECT_GE(took.count(), 2200) << "ms for 2200 ms of tones";
}

// ALSA's null device takes every tone at once and shows nothing queued; the
// calls still take the tones' time, by the clock. A lower bound only.
TEST_F(BeepCapture, ADeviceShowingNothingQueuedStillTakesEachTonesTime) {
    const auto start = std::chrono::steady_clock::now();
    const Capture capture = play("pcm.!default { type null }", {{440, 1500}, {0, 300}, {349, 400}});
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    EXPECT_EQ(capture.out, "1\n1\n1\n");
    EXPECT_GE(took.count(), 2200) << "ms for 2200 ms of tones";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, BeepWithoutDevice,
    ::testing::Values(
        BrokenDeviceCase{"OpenFails", "pcm.!default { type hw; card \"nosuchcard\" }"},
        // Opens, but every write fails.
        BrokenDeviceCase{"WritesFail", "pcm.!default { type file; slave.pcm { type null }; "
                                       "file \"/nonexistent/out.wav\"; format \"wav\" }"}),
    [](const ::testing::TestParamInfo<BrokenDeviceCase>& info) { return info.param.name; });
} // namespace

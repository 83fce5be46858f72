// Plays tones through a private PulseAudio server with a null sink and
// records the sink in real time, as a desktop would hear them: the timing
// paths (the margin, stalls, the lead-in after a pause) that a file capture
// cannot show.
#include "Capture.h"
#include "SoundDevice.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

bool OnPath(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A found tone, and its pitch.
struct Heard : capture::Run {
    double hertz;
};

struct Recording {
    std::vector<Heard> tones;
    std::ptrdiff_t longestHole = 0; // the longest run of zeros between tones
    std::size_t clicks = 0;
};

Recording Analyse(const std::vector<std::int16_t>& x) {
    Recording r;
    for (const capture::Run& tone : capture::Tones(x))
        r.tones.push_back({tone, capture::Pitch(x.data() + tone.begin, tone.end - tone.begin)});
    if (!r.tones.empty()) {
        std::ptrdiff_t run = 0;
        for (std::ptrdiff_t i = r.tones.front().begin; i < r.tones.back().end; ++i) {
            run = x[i] == 0 ? run + 1 : 0;
            r.longestHole = std::max(r.longestHole, run);
        }
    }
    r.clicks = capture::Clicks(x).size();
    return r;
}

class BeepOnPulseAudio : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"pulseaudio", "pactl", "parec"})
            if (!OnPath(program))
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs "
                             << "PulseAudio only where pipewire-alsa does not route ALSA)";
        std::string pattern = (fs::temp_directory_path() / "zarvane-pulse-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        FILE* started = popen(server("start").c_str(), "r");
        ASSERT_NE(started, nullptr);
        // Its environment, NAME=VALUE a line, goes before every player.
        env_ = "env";
        char line[4096];
        while (std::fgets(line, sizeof line, started))
            env_ += " '" + std::string(line, std::strcspn(line, "\n")) + "'";
        env_ += ' ';
        ASSERT_EQ(pclose(started), 0) << "the private PulseAudio did not start";
        // A moment for the sink to settle into the recorder's short blocks.
        std::this_thread::sleep_for(milliseconds(300));
    }

    void TearDown() override {
        if (!dir_.empty()) {
            std::system(server("stop").c_str());
            fs::remove_all(dir_);
        }
    }

    std::string server(const char* what) const {
        return std::string("bash '") + PRIVATE_PULSEAUDIO + "' " + what + " '" + dir_.string() +
               "' " + sinkOptions_;
    }

    struct Played {
        std::vector<double> took; // how long each call took, in ms
        int exitCode = -1;
    };

    // Runs play_tones with `args`; after the call numbered `stopAfter`
    // returns, waits `stopDelay` and stops the player for `stopFor`.
    Played play(const std::string& args, int stopAfter = -1, milliseconds stopDelay = {},
                milliseconds stopFor = {}) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        const pid_t player = fork();
        if (player == 0) {
            dup2(out[1], 1);
            close(out[0]);
            // The sound server's client library keeps memory to the end.
            const std::string command =
                env_ + "ASAN_OPTIONS=detect_leaks=0 '" + PLAY_TONES_PATH + "' --times " + args;
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        Played played;
        FILE* lines = fdopen(out[0], "r");
        char line[64];
        while (std::fgets(line, sizeof line, lines)) {
            played.took.push_back(std::atof(line + 2));
            if (int(played.took.size()) == stopAfter) {
                std::this_thread::sleep_for(stopDelay);
                EXPECT_EQ(kill(player, SIGSTOP), 0);
                std::this_thread::sleep_for(stopFor);
                kill(player, SIGCONT);
            }
        }
        std::fclose(lines);
        int status = 0;
        waitpid(player, &status, 0);
        played.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The null sink renders a little ahead of the recorder.
        std::this_thread::sleep_for(milliseconds(300));
        return played;
    }

    Recording recording() const { return Analyse(capture::ReadRaw(dir_ / "capture.raw")); }

    fs::path dir_;
    std::string env_;
    // Further options of the null sink, such as "norewinds=1".
    std::string sinkOptions_;
};

constexpr double msFrames = double(framesPerMs);

// A stop of the player shorter than the margin is bridged by what is
// queued: every tone whole and in order, no hole, no click. The stop comes
// near the end of the third tone, just before its call would return, when
// the least is queued.
TEST_F(BeepOnPulseAudio, PlayerStoppedInATonePlaysOnWithoutAHole) {
    const Played played =
        play("523:400 659:400 784:400 1047:400 523:400", 2, milliseconds(380), milliseconds(150));
    ASSERT_EQ(played.exitCode, 0);
    const Recording r = recording();
    const double pitches[] = {523, 659, 784, 1047, 523};
    ASSERT_EQ(r.tones.size(), std::size(pitches));
    for (std::size_t i = 0; i < r.tones.size(); ++i) {
        EXPECT_NEAR(r.tones[i].hertz, pitches[i], 3) << "tone " << i;
        EXPECT_NEAR((r.tones[i].end - r.tones[i].begin) / msFrames, 400, 10) << "tone " << i;
    }
    EXPECT_LE(r.longestHole / msFrames, 1.0);
    EXPECT_EQ(r.clicks, 0);
}

// A call returns with at most the margin of its tone still to be heard, so
// it takes no less than its tone less the margin, and the first call also
// plays the lead-in. A slow machine only makes calls longer.
TEST_F(BeepOnPulseAudio, CallsReturnNoEarlierThanTheirTonesLessTheMargin) {
    const Played played = play("440:600 550:600 660:600");
    ASSERT_EQ(played.exitCode, 0);
    ASSERT_EQ(played.took.size(), 3u);
    const double margin = marginFrames / msFrames;
    EXPECT_GE(played.took[0], leadInFrames / msFrames + 600 - margin);
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_GE(played.took[i], 600 - margin) << "call " << i;
}

// After a pause longer than the queue the stream starts afresh: the next
// tone is whole and led in by silence, not cut to catch up with a beat.
TEST_F(BeepOnPulseAudio, AfterAPauseTheNextToneIsLedInBySilence) {
    const Played played = play("440:300 pause:1000 660:300");
    ASSERT_EQ(played.exitCode, 0);
    const Recording r = recording();
    ASSERT_EQ(r.tones.size(), 2u);
    for (const Heard& tone : r.tones)
        EXPECT_NEAR((tone.end - tone.begin) / msFrames, 300, 10);
    // The first call returned with at most the margin left; the pause, then
    // the lead-in, come before the second tone.
    const double gap = (r.tones[1].begin - r.tones[0].end) / msFrames;
    EXPECT_GE(gap, 1000 - marginFrames / msFrames + leadInFrames / msFrames - 20);
    EXPECT_EQ(r.clicks, 0);
}

// A sink that cannot rewind what it has mixed ahead (as with some sound
// cards' drivers) plays a new stream only after that, up to its latency:
// the stream restarted after a long stall is heard later than one that
// started at once.
class BeepOnSinkWithoutRewinds : public BeepOnPulseAudio {
protected:
    BeepOnSinkWithoutRewinds() { sinkOptions_ = "norewinds=1"; }
};

// A stop of the player far longer than the margin costs one hole, without a
// click, and every tone after the one it cut starts on the beat the tones
// before it kept, within 2 ms, wherever the sink put the restarted stream.
TEST_F(BeepOnSinkWithoutRewinds, AfterALongStopLaterTonesKeepTheOldBeat) {
    const Played played = play("523:300 659:300 784:300 1047:300 523:300 659:300 784:300 "
                               "1047:300 523:300 659:300 784:300",
                               3, milliseconds(100), milliseconds(1000));
    ASSERT_EQ(played.exitCode, 0);
    const Recording r = recording();
    ASSERT_GE(r.tones.size(), 6u);
    std::vector<std::size_t> afterHole;
    for (std::size_t i = 1; i < r.tones.size(); ++i)
        if ((r.tones[i].begin - r.tones[i - 1].end) / msFrames > 20)
            afterHole.push_back(i);
    ASSERT_EQ(afterHole.size(), 1u);
    EXPECT_EQ(r.clicks, 0);
    // The first tone after the hole may start cut on purpose.
    for (std::size_t i = afterHole[0] + 1; i < r.tones.size(); ++i) {
        const double at = (r.tones[i].begin - r.tones[0].begin) / msFrames;
        EXPECT_NEAR(at, std::round(at / 300) * 300, 2.0) << "tone " << i;
    }
}

// Where ALSA's default device is PipeWire's own plugin (as on Debian 12
// desktops), tones go to PipeWire's PulseAudio service instead, which holds
// the queue as PulseAudio does. Here the plugin cannot even be loaded, so
// every tone heard came through the "pulse" device.
TEST_F(BeepOnPulseAudio, WhereDefaultIsPipeWiresPluginTonesGoThroughThePulseDevice) {
    std::ofstream(dir_ / "asound.conf", std::ios::trunc)
        << "pcm_type.pipewire { lib \"" << (dir_ / "no-such-plugin.so").string() << "\" }\n"
        << "pcm.!default { type pipewire }\npcm.pulse { type pulse }\n";
    const Played played = play("440:300 660:300");
    ASSERT_EQ(played.exitCode, 0);
    const Recording r = recording();
    ASSERT_EQ(r.tones.size(), 2u);
    EXPECT_NEAR(r.tones[0].hertz, 440, 3);
    EXPECT_NEAR(r.tones[1].hertz, 660, 3);
}
} // namespace

#include "Recorders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
TEST(ToneSink, RecordsEveryCallInOrder) {
    ToneRecorder recorder;
    EXPECT_TRUE(Beep(349, 500));
    EXPECT_TRUE(Beep(0, 250));
    EXPECT_TRUE(Beep(1047, 1000));
    const std::vector<Tone> expected{{349, 500}, {0, 250}, {1047, 1000}};
    EXPECT_EQ(recorder.tones, expected);
}

// The test's ALSA configuration makes the default device one that swallows
// everything, so a tone that reaches it plays and returns true.
TEST(ToneSink, AnEmptySinkPutsTheDeviceBack) {
    ToneRecorder recorder;
    SetToneSink({});
    EXPECT_TRUE(Beep(440, 20));
    EXPECT_TRUE(recorder.tones.empty());
}
} // namespace

#include "Beep.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
std::vector<std::pair<unsigned, unsigned>> recorded;

void Record(unsigned frequency, unsigned milliseconds) {
    recorded.emplace_back(frequency, milliseconds);
}

class ToneSink : public ::testing::Test {
protected:
    void SetUp() override { recorded.clear(); }
    void TearDown() override { SetToneSink(nullptr); }
};

TEST_F(ToneSink, RecordsEveryCallInOrder) {
    SetToneSink(Record);
    EXPECT_TRUE(Beep(349, 500));
    EXPECT_TRUE(Beep(0, 250));
    EXPECT_TRUE(Beep(1047, 1000));
    const std::vector<std::pair<unsigned, unsigned>> expected{{349, 500}, {0, 250}, {1047, 1000}};
    EXPECT_EQ(recorded, expected);
}

// The test's ALSA configuration makes the default device one that swallows
// everything, so a tone that reaches it plays and returns true.
TEST_F(ToneSink, NullptrPutsTheDeviceBack) {
    SetToneSink(Record);
    SetToneSink(nullptr);
    EXPECT_TRUE(Beep(440, 20));
    EXPECT_TRUE(recorded.empty());
}
} // namespace

// "play", "stop" and the loop selector, heard through the tone recorder.
#include "FormFixture.h"

namespace {
const unsigned a5 = 880;
} // namespace

TEST_F(FormTest, PlayAtStartSoundsTheCountInOnly) {
    EXPECT_EQ(play(), countInThen(1000));
    typeInto(lineBox(1), "c-");
    EXPECT_EQ(play(), countInThen(1000, {523}, 1)); // the loop count is still 1
    EXPECT_TRUE(shown.empty());
}

TEST_F(FormTest, PiecesAreCutFromTheJoinedBars) {
    const struct {
        const char* what;
        std::vector<std::string> bars; // from bar 1 on
        std::vector<unsigned> pieces;
    } cases[] = {
        {"5 + 4 characters", {"c-e-g", "-bb-"}, {523, 659, 784, 932}},
        {"7 characters", {"c-e-g-b"}, {523, 659, 784}},
        {"1 character", {"c"}, {}},
        {"an odd bar shifts the next", {"e", "-f-"}, {659, 698}},
        {"empty bars between",
         {"", "a-", "", "", "", "", "", "", "", "", "", "", "", "", "", "b-"},
         {880, 988}},
        {"pieces that are no note rest", {"xyC-db", "  c#"}, {0, 1047, 554, 0, 554}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int bar = 1; bar <= 16; bar++)
            typeInto(lineBox(bar), size_t(bar) <= c.bars.size()
                                       ? QString::fromStdString(c.bars[size_t(bar) - 1])
                                       : QString());
        EXPECT_EQ(play(), countInThen(1000, c.pieces, 1));
    }
}

TEST_F(FormTest, TempoSetsTheNoteLength) {
    typeInto(lineBox(1), "a-");
    const struct {
        int index; // -1: typed text
        unsigned milliseconds;
    } cases[] = {{1, 833}, {2, 667}, {3, 500}, {0, 1000}, {-1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("tempo index " + std::to_string(c.index));
        if (c.index < 0)
            typeInto(form->ComboBox21, "90");
        else
            pick(form->ComboBox21, c.index);
        ASSERT_EQ(form->ComboBox21->ItemIndex(), c.index);
        EXPECT_EQ(play(), countInThen(c.milliseconds, {a5}, 1));
    }
}

// A pick always selects an entry, so index -1 (typed text) reaches the
// handler only as a direct call, the way the event would make it.
TEST_F(FormTest, LoopSelectorSetsThePassesOfEveryPlay) {
    typeInto(lineBox(1), "a-");
    const struct {
        int index;
        int passes;
    } cases[] = {{1, 2}, {2, 3}, {3, 5}, {4, 10}, {0, 1}, {2, 3}, {-1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("loop index " + std::to_string(c.index));
        if (c.index < 0) {
            typeInto(form->ComboBox20, "7");
            ASSERT_EQ(form->ComboBox20->ItemIndex(), -1);
            form->ComboBox20Select(form->ComboBox20);
        } else {
            pick(form->ComboBox20, c.index);
        }
        const auto expected = countInThen(1000, {a5}, c.passes);
        EXPECT_EQ(play(), expected);
        EXPECT_EQ(play(), expected); // the count is back for the next play
    }
}

TEST_F(FormTest, StopLeavesOnlyTheCountInUntilALoopIsPicked) {
    typeInto(lineBox(1), "a-");
    form->Button5->click(); // hidden: no user can reach it, so it is clicked for them
    EXPECT_EQ(play(), countInThen(1000));
    EXPECT_EQ(play(), countInThen(1000));
    pick(form->ComboBox20, 1);
    EXPECT_EQ(play(), countInThen(1000, {a5}, 2));
}

TEST_F(FormTest, EveryPlayTakesTheTextAndTempoAnew) {
    typeInto(lineBox(1), "c-");
    EXPECT_EQ(play(), countInThen(1000, {523}, 1));
    typeInto(lineBox(1), "d-");
    pick(form->ComboBox21, 3);
    EXPECT_EQ(play(), countInThen(500, {587}, 1));
}

// "make" and the accidental selector, compared with the note engine drawing
// from the same generator position.
#include "FormFixture.h"

#include <algorithm>
#include <functional>

namespace {

// One chord index 0 for each of the sixteen bars, in the form twinLines takes its chords.
const std::vector<int> allOnC(16, 0);

// Eight characters, each pair one of `tones`.
bool madeOf(const std::string& line, const std::vector<std::string>& tones) {
    // Exactly four two-character tones are needed; a seven-character line such as "c-e-g-b" fails
    // here before any pair is compared.
    if (line.size() != 8)
        return false;
    for (size_t i = 0; i < 8; i += 2)
        if (std::find(tones.begin(), tones.end(), line.substr(i, 2)) == tones.end())
            return false;
    return true;
}

const std::vector<std::string> cFlats = {"c-", "e-", "g-", "bb"};
const std::vector<std::string> cSharps = {"c-", "e-", "g-", "a#"};
const std::vector<std::string> aMinor = {"a-", "c-", "e-", "g-"};

// Only whole pairs are compared, so an odd trailing character never counts; the tests use this to
// show an accidental really appears, not merely that it would be allowed.
bool anyHolds(const std::vector<std::string>& lines, const std::string& tone) {
    for (const auto& line : lines)
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            if (line.substr(i, 2) == tone)
                return true;
    return false;
}

} // namespace

TEST_F(FormTest, MakeFillsEveryBarFromTheNextSixtyFourDraws) {
    // Two makes' worth of chords, sixteen each, so one twin run yields both activations' lines in
    // order and the second make must continue where the first left the generator.
    std::vector<int> twoActivations(allOnC);
    twoActivations.insert(twoActivations.end(), allOnC.begin(), allOnC.end());
    const auto draws = twinLines(1, twoActivations);
    ASSERT_EQ(draws.size(), 32u);

    click(form->Button1);
    const auto first = bars().lines;
    EXPECT_EQ(first, std::vector<std::string>(draws.begin(), draws.begin() + 16));
    for (const auto& line : first)
        EXPECT_TRUE(madeOf(line, cFlats)) << line;

    click(form->Button1);
    EXPECT_EQ(bars().lines, std::vector<std::string>(draws.begin() + 16, draws.end()));
    EXPECT_TRUE(shown.empty());
}

TEST_F(FormTest, SharpsOnlyForLinesMadeAfterPickingThem) {
    click(form->Button1);
    const Bars flats = bars();
    ASSERT_TRUE(anyHolds(flats.lines, "bb"));

    // Picking "#" leaves every shown line and chord as it was; only lines made afterwards use it.
    pick(form->ComboBox22, 1);
    EXPECT_EQ(bars(), flats);
    EXPECT_EQ(bs, 2);

    // Drawn before the click, so the twin starts from the same generator position the click will.
    const auto draws = twinLines(2, allOnC);
    click(form->Button1);
    EXPECT_EQ(bars().lines, draws);
    for (const auto& line : bars().lines)
        EXPECT_TRUE(madeOf(line, cSharps)) << line;
    EXPECT_TRUE(anyHolds(bars().lines, "a#"));
}

TEST_F(FormTest, UntickedBarsKeepTheirTextAndLeaveTheirDrawsToTheNext) {
    typeInto(lineBox(2), "typed by hand");
    typeInto(lineBox(5), "x");
    toggle(checkBox(2));
    toggle(checkBox(5));
    toggle(checkBox(9));
    ASSERT_EQ(checkBox(2)->State(), cbUnchecked);

    // Bars 2, 5 and 9 are unticked, so thirteen lines are drawn and each ticked bar takes the next
    // one in bar order.
    const std::vector<int> ticked = {1, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16};
    // The second pass shows that skipped bars leave nothing pending: its draws start right after
    // the first pass's thirteen.
    for (int activation = 0; activation < 2; activation++) {
        SCOPED_TRACE("activation " + std::to_string(activation + 1));
        const auto draws = twinLines(1, std::vector<int>(ticked.size(), 0));
        click(form->Button1);
        for (size_t i = 0; i < ticked.size(); i++)
            EXPECT_EQ(lineBox(ticked[i])->Text().toUtf8(), draws[i]) << "bar " << ticked[i];
        EXPECT_EQ(lineBox(2)->Text().toUtf8(), "typed by hand");
        EXPECT_EQ(lineBox(5)->Text().toUtf8(), "x");
        // Bar 9 was never typed into, so it stays empty rather than getting a line.
        EXPECT_EQ(lineBox(9)->Text().toUtf8(), "");
    }
}

TEST_F(FormTest, ASelectorWithTypedTextEmptiesItsBarAndDrawsNothing) {
    typeInto(lineBox(3), "old line");
    typeInto(chordSelector(3), "C7");
    // Typed text leaves no entry selected, which is what makes the bar draw nothing.
    ASSERT_EQ(chordSelector(3)->ItemIndex(), -1);

    // Fifteen draws: bar 3 takes none, so bar 4 gets the first and the rest follow in order.
    const auto draws = twinLines(1, std::vector<int>(15, 0));
    click(form->Button1);
    auto lines = bars().lines;
    EXPECT_EQ(lines[2], "");
    lines.erase(lines.begin() + 2);
    EXPECT_EQ(lines, draws);
}

TEST_F(FormTest, AMinorLinesAreAlikeInBothModes) {
    pick(chordSelector(1), 19);
    // Chord 19 gives identical draws in both modes, so picking "#" below cannot change bar 1's
    // line.
    const auto flatDraws = twinLines(1, {19});
    const auto sharpDraws = twinLines(2, {19});
    EXPECT_EQ(flatDraws, sharpDraws);

    pick(form->ComboBox22, 1);
    click(form->Button1);
    EXPECT_EQ(lineBox(1)->Text().toUtf8(), flatDraws[0]);
    EXPECT_TRUE(madeOf(flatDraws[0], aMinor)) << flatDraws[0];
}

// A pick always selects an entry, so index -1 (typed text) reaches the
// handler only as a direct call, the way the event would make it.
TEST_F(FormTest, AccidentalSelectorSetsTheModeByIndex) {
    const struct {
        const char* what;
        std::function<void()> choose;
        int mode;
    } cases[] = {
        {"pick #", [&] { pick(form->ComboBox22, 1); }, 2},
        {"pick b", [&] { pick(form->ComboBox22, 0); }, 1},
        {"pick # again", [&] { pick(form->ComboBox22, 1); }, 2},
        {"typed text",
         [&] {
             typeInto(form->ComboBox22, "x");
             ASSERT_EQ(form->ComboBox22->ItemIndex(), -1);
             form->ComboBox22Select(form->ComboBox22);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.choose();
        EXPECT_EQ(bs, c.mode);
    }
    // Choosing an accidental alone never fills a bar; all sixteen boxes stay empty without a make.
    EXPECT_TRUE(bars().lines == std::vector<std::string>(16, "")) << "a choice made lines";
}

/*
 * Checks the TButton, TCheckBox, TLabel and TEdit wrappers through simulated input. The
 * parameterized button test throws four kinds of value from the first OnClick. It expects one
 * exception dialog carrying the message and a second click that is still delivered. The other
 * tests check single clicks, two-state toggling, label growth when shown, and the Text and SetText
 * pair.
 */
#include "Recorders.h"
#include "Exception.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "TEdit.h"
#include "TLabel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// The name is used as the test name, and raise runs inside the click handler.
struct Failure {
    const char* name;
    std::function<void()> raise;
    const char* expectedMessage;
};

class ButtonFailureTest : public testing::TestWithParam<Failure> {};

TEST_P(ButtonFailureTest, ExceptionFromOnClickIsShownAndTheButtonGoesOn) {
    DialogRecorder dialogs;
    TButton button;
    int clicks = 0;
    QObject::connect(&button, &TButton::OnClick, [&](TObject* sender) {
        EXPECT_EQ(sender, &button);
        // Only the first click throws, so the second click shows the button still works and
        // exactly one dialog appears.
        if (++clicks == 1)
            GetParam().raise();
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Exception);
    EXPECT_EQ(dialogs.shown[0].text, GetParam().expectedMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ButtonFailureTest,
    testing::Values(
        Failure{"Exception", [] { throw Exception("Cannot open file"); }, "Cannot open file"},
        Failure{"Derived", [] { throw EFOpenError("no data.txt"); }, "no data.txt"},
        Failure{"StdException", [] { throw std::runtime_error("bad state"); }, "bad state"},
        Failure{"Other", [] { throw 42; }, ""}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST(ButtonTest, OnePressRaisesOnClickOnce) {
    TButton button;
    int clicks = 0;
    QObject::connect(&button, &TButton::OnClick, [&] { ++clicks; });
    // keyClick sends both press and release of Space, and that pair must raise OnClick exactly
    // once.
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
}

struct StateChange {
    const char* name;
    bool ticked;
    TCheckBoxState shown;
    TCheckBoxState afterClick;
};

class CheckBoxTest : public testing::TestWithParam<StateChange> {};

// Two Space presses must return the box to its starting state, so it never passes through a third
// state.
TEST_P(CheckBoxTest, HasTwoStatesThatTheUserToggles) {
    TCheckBox box;
    box.setChecked(GetParam().ticked);
    EXPECT_EQ(box.State(), GetParam().shown);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(box.State(), GetParam().afterClick);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(box.State(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    States, CheckBoxTest,
    testing::Values(StateChange{"Unchecked", false, cbUnchecked, cbChecked},
                    StateChange{"Checked", true, cbChecked, cbUnchecked}),
    [](const testing::TestParamInfo<StateChange>& info) { return info.param.name; });

TEST(LabelTest, GrowsToFitItsCaptionWhenShownButNeverShrinks) {
    QWidget window;
    TLabel narrow(&window), wide(&window);
    // A width of 5 is narrower than the caption, so showing the window widens the label to its
    // size hint. The height of 13 stays as set.
    narrow.setGeometry(10, 20, 5, 13);
    narrow.setText("Tempo:");
    // A width of 400 already fits the caption and must be kept.
    wide.setGeometry(10, 40, 400, 13);
    wide.setText("b - #:");
    window.show();
    EXPECT_EQ(narrow.geometry(), QRect(10, 20, narrow.sizeHint().width(), 13));
    EXPECT_GT(narrow.width(), 5);
    EXPECT_EQ(wide.geometry(), QRect(10, 40, 400, 13));
}

TEST(EditTest, TextIsWhatTheBoxShows) {
    TEdit edit;
    edit.SetText("data.txt");
    EXPECT_EQ(edit.text(), "data.txt");
    // Typing appends at the cursor, which follows SetText to the end, and Text reports what the
    // box shows.
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.Text(), "data.txtx");
}

} // namespace

/*
 * Drives an editable TComboBox holding C, Am and A through QTest key and mouse events, checking
 * ItemIndex, the shown text and OnSelect. The fixture records ItemIndex each time OnSelect fires.
 * Programmatic selection and typing leave that record empty, while user picks add the new index.
 * Parameterized suites cover in-range and out-of-range indexes and a table of typed texts. The
 * last test adds a throwing handler and uses DialogRecorder to check that the exception is shown
 * and later picks still arrive.
 */
#include "Recorders.h"
#include "Exception.h"
#include "TComboBox.h"
#include "TStringList.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include <climits>

namespace {

class ComboBoxTest : public testing::Test {
protected:
    ComboBoxTest() {
        TStringList list;
        for (const char* item : {"C", "Am", "A"})
            list.Add(item);
        combo.Items()->Assign(&list);
        // Connected in the constructor, so this handler runs before any a test connects later and
        // records the index even when a later handler throws.
        QObject::connect(&combo, &TComboBox::OnSelect, [this](TObject* sender) {
            EXPECT_EQ(sender, &combo);
            selectedInHandler.push_back(combo.ItemIndex());
        });
    }

    void type(const char* text) {
        // Clearing first makes the typed text replace the shown text instead of adding to it.
        combo.lineEdit()->clear();
        QTest::keyClicks(&combo, text);
    }

    TComboBox combo;
    std::vector<int> selectedInHandler; // ItemIndex as each OnSelect handler saw it
};

TEST_F(ComboBoxTest, IsEditableAndAssignedItemsSelectNothing) {
    EXPECT_TRUE(combo.isEditable());
    ASSERT_EQ(combo.Items()->Count(), 3);
    EXPECT_EQ(combo.Items()->Strings(0), "C");
    EXPECT_EQ(combo.Items()->Strings(2), "A");
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");
}

TEST_F(ComboBoxTest, AssignOverASelectionReplacesItemsAndSelectsNothing) {
    combo.SetItemIndex(1);
    TStringList other;
    other.Add("b");
    other.Add("#");
    combo.Items()->Assign(&other);
    EXPECT_EQ(combo.Items()->Text(), "b\r\n#\r\n");
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");
}

TEST_F(ComboBoxTest, ItemsOutOfRangeThrow) {
    EXPECT_THROW(combo.Items()->Strings(3), Exception);
    EXPECT_THROW(combo.Items()->Strings(-1), Exception);
}

struct Selection {
    int index;
    int expectedIndex;
    const char* expectedText;
};

class SetItemIndexTest : public ComboBoxTest, public testing::WithParamInterface<Selection> {};

TEST_P(SetItemIndexTest, SelectsInRangeAndNothingOutside) {
    const Selection& s = GetParam();
    // Each index is set twice: once with nothing typed and once over typed text.
    for (const char* typed : {"", "zz"}) { // over nothing typed and over typed text
        combo.SetItemIndex(1);
        type(typed);
        combo.SetItemIndex(s.index);
        EXPECT_EQ(combo.ItemIndex(), s.expectedIndex) << "typed: " << typed;
        EXPECT_EQ(combo.currentText(), s.expectedText) << "typed: " << typed;
    }
    // SetItemIndex never counts as a pick, so no index ever reaches the handler.
    EXPECT_TRUE(selectedInHandler.empty());
}

INSTANTIATE_TEST_SUITE_P(Indexes, SetItemIndexTest,
                         testing::Values(Selection{0, 0, "C"}, Selection{1, 1, "Am"},
                                         Selection{2, 2, "A"}, Selection{3, -1, ""},
                                         Selection{-1, -1, ""}, Selection{-2, -1, ""},
                                         Selection{INT_MAX, -1, ""}, Selection{INT_MIN, -1, ""}),
                         [](const testing::TestParamInfo<Selection>& info) {
                             // Widened so that negating INT_MIN cannot overflow. Names stay
                             // identifier-safe, as in IndexMinus2 or IndexMinus2147483648.
                             const long long index = info.param.index;
                             return (index < 0 ? "IndexMinus" : "Index") +
                                    std::to_string(index < 0 ? -index : index);
                         });

struct Typing {
    const char* name;
    int selectedBefore;
    const char* typed;
    int expectedIndex;
};

class TypedTextTest : public ComboBoxTest, public testing::WithParamInterface<Typing> {};

TEST_P(TypedTextTest, CountsOnlyWhileTheSelectedItemShows) {
    const Typing& t = GetParam();
    combo.SetItemIndex(t.selectedBefore);
    type(t.typed);
    // Return commits the edit, which for a plain editable combo box could insert the text as an
    // item.
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(combo.currentText(), t.typed);
    EXPECT_EQ(combo.ItemIndex(), t.expectedIndex);
    EXPECT_EQ(combo.count(), 3) << "typing must not add an item";
    EXPECT_TRUE(selectedInHandler.empty()) << "typing is no pick";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTextTest,
    testing::Values(Typing{"RetypedTheSelectedItem", 1, "Am", 1},
                    Typing{"NoItemsText", 1, "Amx", -1}, Typing{"AnotherItemsText", 1, "A", -1},
                    Typing{"CaseCounts", 1, "am", -1}, Typing{"Emptied", 1, "", -1},
                    Typing{"NothingSelected", -1, "C", -1}),
    [](const testing::TestParamInfo<Typing>& info) { return info.param.name; });

TEST_F(ComboBoxTest, KeyboardPickRaisesOnSelectWithTheNewIndex) {
    combo.SetItemIndex(0);
    // Down moves the selection from item 0 to item 1 and counts as a user pick.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(selectedInHandler, std::vector<int>{1});
}

TEST_F(ComboBoxTest, PickFromTheListRaisesOnSelectAndShowsTheItem) {
    combo.SetItemIndex(2);
    type("typed over");
    combo.show();
    // Row 1 picks a new item; row 2 is already selected but hidden under typed text, and picking
    // it still fires OnSelect and shows A again.
    for (int row : {1, 2}) { // a new item, then the selected one over typed text
        combo.showPopup();
        QAbstractItemView* list = combo.view();
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Return);
    }
    EXPECT_EQ(selectedInHandler, (std::vector<int>{1, 2}));
    EXPECT_EQ(combo.currentText(), "A");
}

TEST_F(ComboBoxTest, ExceptionFromOnSelectIsShownAndTheBoxGoesOn) {
    DialogRecorder dialogs;
    // Throws from a second handler on every pick; the fixture's handler has already recorded the
    // index by then.
    QObject::connect(&combo, &TComboBox::OnSelect, [] { throw EConvertError("not a loop count"); });
    combo.SetItemIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(selectedInHandler, (std::vector<int>{1, 2}));
    // Both presses throw, so two exception dialogs appear and the second pick still reaches the
    // handlers.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Exception);
    EXPECT_EQ(dialogs.shown[0].text, "not a loop count");
}

} // namespace

// The window as it is built, and which of its events reach the program.
#include "FormFixture.h"
#include "TApplication.h"

#include <QApplication>
#include <QDir>

#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::vector<std::string> itemsOf(TComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->Items()->Count(); i++)
        items.push_back(box->Items()->Strings(i).toUtf8());
    return items;
}

std::vector<std::string> tableRows(const UnicodeString (&table)[30][4]) {
    std::vector<std::string> rows;
    for (const auto& row : table)
        rows.push_back(row[0].toUtf8() + row[1].toUtf8() + row[2].toUtf8() + row[3].toUtf8());
    return rows;
}

void emptyTable(UnicodeString (&table)[30][4]) {
    for (auto& row : table)
        for (auto& tone : row)
            tone = UnicodeString();
}

// Sees every combo box made while it lives, from its first event on: counts
// the user-pick events they raise and reports every change of selection.
class ComboBoxWatch : public QObject {
public:
    ComboBoxWatch() { qApp->installEventFilter(this); }
    ~ComboBoxWatch() override { qApp->removeEventFilter(this); }

    int watched = 0;
    int selectEvents = 0;
    std::function<void(TComboBox*)> onSelectionChange;

protected:
    bool eventFilter(QObject* object, QEvent*) override {
        auto* box = qobject_cast<TComboBox*>(object);
        if (box && !box->property(tag).toBool()) {
            box->setProperty(tag, true);
            watched++;
            connect(box, &TComboBox::OnSelect, this, [this] { selectEvents++; });
            connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
                if (onSelectionChange)
                    onSelectionChange(box);
            });
        }
        return false;
    }

private:
    static constexpr const char* tag = "watchedByTest";
};

} // namespace

TEST_F(FormTest, StartsInItsBuiltState) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Zarvane ver1.0");
    EXPECT_EQ(form->width(), 537);
    EXPECT_EQ(form->height(), 378);
    for (int bar = 1; bar <= 16; bar++) {
        SCOPED_TRACE("bar " + std::to_string(bar));
        EXPECT_EQ(checkBox(bar)->State(), cbChecked);
        EXPECT_EQ(itemsOf(chordSelector(bar)), chordNames);
        EXPECT_EQ(chordSelector(bar)->ItemIndex(), 0);
        EXPECT_EQ(chordSelector(bar)->currentText().toStdString(), "C");
        EXPECT_EQ(lineBox(bar)->Text().toUtf8(), "");
    }
    const struct {
        TComboBox* box;
        std::vector<std::string> items;
    } selectors[] = {
        {form->ComboBox21, {"60", "80", "100", "120"}},
        {form->ComboBox20, {"1", "2", "3", "5", "10"}},
        {form->ComboBox22, {"b", "#"}},
    };
    for (const auto& selector : selectors) {
        SCOPED_TRACE(selector.box->objectName().toStdString());
        EXPECT_EQ(itemsOf(selector.box), selector.items);
        EXPECT_EQ(selector.box->ItemIndex(), 0);
        EXPECT_EQ(selector.box->currentText().toStdString(), selector.items[0]);
    }
    EXPECT_EQ(form->Edit20->Text().toUtf8(), "data.txt");
    EXPECT_TRUE(form->Button5->isHidden());
    for (TButton* button : {form->Button1, form->Button2, form->Button3, form->Button4})
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
    EXPECT_TRUE(shown.empty());
}

TEST_F(FormTest, BuildingSetsFlatsAndFillsTheChordTables) {
    bs = 2;
    emptyTable(cdf);
    emptyTable(cds);
    TForm2 another(Application);
    EXPECT_EQ(bs, 1);
    const auto builtFlats = tableRows(cdf);
    const auto builtSharps = tableRows(cds);
    filltables();
    EXPECT_EQ(builtFlats, tableRows(cdf));
    EXPECT_EQ(builtSharps, tableRows(cds));
    EXPECT_NE(builtFlats, builtSharps);
}

TEST_F(FormTest, BuildingRaisesNoSelectEvent) {
    ComboBoxWatch watch;
    TForm2 another(Application);
    EXPECT_EQ(watch.watched, 19); // so the count below saw every selector
    EXPECT_EQ(watch.selectEvents, 0);
}

TEST_F(FormTest, PickingTheFirstEntriesGivesTheStartValues) {
    pick(form->ComboBox20, 2);
    pick(form->ComboBox20, 0);
    pick(form->ComboBox22, 1);
    pick(form->ComboBox22, 0);
    EXPECT_EQ(bs, 1);
    typeInto(lineBox(1), "c-");
    EXPECT_EQ(play(), countInThen(1000, {523}, 1));
}

// The loop list section fails as exhausted memory would: the failure must
// leave the constructor, and no list of any section may be left behind. It is
// thrown where the loop selector's selection is cleared after its first item
// went in: nothing of Qt's is half done there, so what the leak checker finds
// afterwards is the program's.
TEST_F(FormTest, AFailingListSectionLeavesTheConstructorWithNoListLeft) {
    ComboBoxWatch watch;
    bool failed = false;
    int tempoItems = -1;
    int accidentalItems = -1;
    watch.onSelectionChange = [&](TComboBox* box) {
        if (failed || box->objectName() != "ComboBox20" || box->currentIndex() != -1)
            return;
        failed = true;
        tempoItems = box->parentWidget()->findChild<TComboBox*>("ComboBox21")->count();
        accidentalItems = box->parentWidget()->findChild<TComboBox*>("ComboBox22")->count();
        throw std::bad_alloc();
    };
    bs = 2;
    EXPECT_THROW(TForm2 another(Application), std::bad_alloc);
    ASSERT_TRUE(failed);
    EXPECT_EQ(tempoItems, 4);      // the tempo section had ended
    EXPECT_EQ(accidentalItems, 0); // the accidental section had not begun
    EXPECT_EQ(bs, 1);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a list outlived its section";
#else
    GTEST_SKIP() << "without the leak checker the lists cannot be counted";
#endif
}

// Only the seven bound events run program code: picks in the chord and tempo
// selectors, typing and ticking run none, so they draw nothing, sound nothing,
// show nothing and leave the loop count alone.
TEST_F(FormTest, OtherEventsRunNothing) {
    std::vector<int> chords;
    for (int bar = 1; bar <= 16; bar++)
        chords.push_back(bar * 5 % 24);
    const auto untouchedDraws = twinLines(1, chords);

    for (int bar = 1; bar <= 16; bar++)
        pick(chordSelector(bar), chords[bar - 1]);
    pick(form->ComboBox21, 3);
    typeInto(form->Edit20, "other.txt");
    for (int bar : {1, 7, 16}) {
        typeInto(lineBox(bar), "typed");
        toggle(checkBox(bar));
        toggle(checkBox(bar));
    }
    EXPECT_TRUE(shown.empty());

    click(form->Button1);
    EXPECT_EQ(bars().lines, untouchedDraws);
    EXPECT_EQ(play().size(), 4u + 64u); // one pass at loop count 1
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

#pragma once
// The main window built afresh for each test, in a folder of its own, with
// tones and message boxes recorded instead of sounded and shown.
#include "Recorders.h"
#include "brisvale00.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Four count-in tones of `milliseconds`, then each pass sounding `pieces`
// (frequencies) at that length.
std::vector<Tone> countInThen(unsigned milliseconds, const std::vector<unsigned>& pieces = {},
                              int passes = 1);

// What the sixteen bars show.
struct Bars {
    std::vector<std::string> lines;      // the line boxes
    std::vector<int> chords;             // the chord selectors' ItemIndex
    std::vector<std::string> chordTexts; // the text the chord selectors show
    friend bool operator==(const Bars&, const Bars&) = default;
};
std::ostream& operator<<(std::ostream& out, const Bars& bars);

// The chord list, in the order every chord selector holds it.
extern const std::vector<std::string> chordNames;

// The lines rndline gives for `chords` in mode `mode` from the generator's
// present position, drawn in a copy of this process so that the generator
// here does not move.
std::vector<std::string> twinLines(int mode, const std::vector<int>& chords);

class FormTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new window in place of the present one.
    void rebuildForm();

    TCheckBox* checkBox(int bar) const;
    TComboBox* chordSelector(int bar) const;
    TEdit* lineBox(int bar) const;

    // The user's hand.
    void click(TButton* button);
    void pick(TComboBox* box, int index);             // from the drop-down list
    void typeInto(QWidget* box, const QString& text); // in place of its text
    void toggle(TCheckBox* box);

    Bars bars() const;
    // Clicks "play"; the tones it sounded.
    std::vector<Tone> play();

    QTemporaryDir folder;
    std::unique_ptr<TForm2> form;
    DialogRecorder dialogs;
    ToneRecorder sounded;
    std::vector<Shown>& shown = dialogs.shown;

private:
    QString previousFolder_;
};

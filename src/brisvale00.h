#pragma once
// The note engine and the main form.
#include "TForm.h"
#include "UnicodeString.h"
#include "datafile.h"
#include "ui_brisvale00.h"

#include <array>

// --- Note engine ---

extern UnicodeString cdf[30][4]; // chord tones, black keys as flats
extern UnicodeString cds[30][4]; // chord tones, black keys as sharps
extern int bs;                   // accidental mode: 1 flats, 2 sharps

// Writes the chord tones into rows 0 to 23 of cdf, then of cds.
void filltables();

// Four notes drawn at random from the tones of chord n in the current
// notation; the empty text, with no draw, for n outside 0 to 23 or bs other
// than 1 and 2.
UnicodeString rndline(int n);

// Sounds note name s2 for t ms; any other text is a rest of t ms.
void beepsound(UnicodeString s2, int t);

// --- Main form ---

// The window: sixteen bars of check box, chord selector and line box, and the
// commands make, play, save and open.
class TForm2 : public TForm, public Ui_TForm2 {
    Q_OBJECT

public:
    explicit TForm2(TComponent* Owner);

public slots:                               // the form file binds these by name
    void Button1Click(TObject* Sender);     // make
    void Button2Click(TObject* Sender);     // play
    void Button3Click(TObject* Sender);     // save
    void Button4Click(TObject* Sender);     // open
    void ComboBox20Select(TObject* Sender); // loop selector
    void ComboBox22Select(TObject* Sender); // accidental selector
    void Button5Click(TObject* Sender);     // stop

private:
    std::array<TCheckBox*, barCount> CheckBoxes() const;
    std::array<TComboBox*, barCount> ChordSelectors() const;
    std::array<TEdit*, barCount> LineBoxes() const;

    int t;    // note length in ms
    int loop; // how many times play sounds the bars
};

extern TForm2* Form2;
extern int loop_; // the loop count at the start of the latest play

/*
 * Defines the hook and the window pointer the entry tests read, and gives TForm2 a constructor
 * that runs the hook when one is set, plus handlers that do nothing.
 */
#include "FormDouble.h"

#include "brisvale00.h"

std::function<void(TForm2&)> whileTheWindowIsMade;

TForm2* Form2;

TForm2::TForm2(TComponent* Owner) : TForm(Owner) {
    if (whileTheWindowIsMade)
        whileTheWindowIsMade(*this);
}

void TForm2::Button1Click(TObject*) {}
void TForm2::Button2Click(TObject*) {}
void TForm2::Button3Click(TObject*) {}
void TForm2::Button4Click(TObject*) {}
void TForm2::ComboBox20Select(TObject*) {}
void TForm2::ComboBox22Select(TObject*) {}
void TForm2::Button5Click(TObject*) {}

#pragma once
#include "UnicodeString.h"

// An optional sign and decimal digits, within int's range; anything else,
// the empty text included, throws EConvertError naming the text.
int StrToInt(const UnicodeString& text);

// The next value of the process's one generator modulo n (0 to n-1). It is
// never seeded, so every run draws the same sequence.
int random(int n);

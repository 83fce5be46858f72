#pragma once
// The note engine and the main form.
#include "UnicodeString.h"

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

#pragma once
// The data file's one line, kept apart from the window so that it can be read
// and written without one.
#include "UnicodeString.h"

#include <array>

// The data file's layout: the bar fields run together from the first
// character, then per bar a "," and its chord index plus chordOffset.
// A change of format starts here.
constexpr int barCount = 16;    // bars on a page
constexpr int barLength = 8;    // characters of a bar field: four note names
constexpr int chordCount = 24;  // chords in the chord list
constexpr int chordOffset = 10; // keeps every chord field two digits wide
constexpr int chordFieldLength = 2;
constexpr int chordFieldStride = chordFieldLength + 1; // with its ","

// A page as the data file holds it: the bar lines and their chord indexes.
struct DataPage {
    std::array<UnicodeString, barCount> lines;
    std::array<int, barCount> chords;
};

// The data file's one line: the bar lines run together, then ",NN" per bar
// with the chord index plus 10.
UnicodeString writepage(const DataPage& page);

// Reads a data file's text: eight-character bar fields from position 1, two-
// digit chord fields from position 130, three apart. Throws an Exception
// naming the bar when a chord field is not a chord (10 to 33), keeping the
// conversion's own words: "bar 5's chord field: 'x1' is not a valid integer
// value."
DataPage readpage(const UnicodeString& buf);

// Why the file "save" writes for this page would not open as this page, from
// `readBack`, the file's text as "open" reads it: the first bar to blame, for
// its own fault where it has one (a line that holds a line break or is not
// eight characters long, no chord), e.g. "bar 1's line holds a line break." or
// "bar 6's line has 7 characters, 8 are needed."; otherwise the first bar that
// reads back otherwise, or why the text is refused. The empty text when it
// reads back as this page.
UnicodeString unreadablebar(const DataPage& page, const UnicodeString& readBack);

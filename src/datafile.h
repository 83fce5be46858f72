#pragma once
// The data file's one line, kept apart from the window so that it can be read
// and written without one.
#include "UnicodeString.h"

#include <array>

// The length of a bar field at the fixed positions the reader takes.
constexpr int barLength = 8;

// A page as the data file holds it: sixteen bar lines, sixteen chord indexes.
struct DataPage {
    std::array<UnicodeString, 16> lines;
    std::array<int, 16> chords;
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

// Why writepage(page) would not read back as this page: the first bar that
// shifts the fixed positions (a line not eight characters long) or has no
// chord, e.g. "bar 6's line has 7 characters, 8 are needed." or "bar 3 has no
// chord selected."; the empty text when it reads back.
UnicodeString unreadablebar(const DataPage& page);

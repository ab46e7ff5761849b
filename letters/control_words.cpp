// The control-word table and the printer string of each word.
#include "letters/control_words.h"

// Numbers each control word by its index in the table and derives its printer string or toggle
// pair from that number.
const char* const kControlWordTable[kControlWords] = {
    "FONT1", "FONT2", "FONT3", "FONT4", "BIN1",   "BIN2", "BIN3", "BIN4", "UL ON", "UL OFF",
    "BP ON", "BP OFF", "SP ON", "SP OFF", "WC1", "WC2",  "WC3",  "WC4",  "JP ON", "JP OFF",
};

int control_word_string(int word) {
    if (word < 0 || word >= kWordJustifyOn) return -1;
    return word + kFirstWordString;
}

// Halving joins ON and OFF: BP ON (10) and BP OFF (11) both give 1.
int toggle_pair(int word) { return word >= kWordUnderlineOn && word <= kWordSuperscriptOff ? (word - 8) / 2 : -1; }

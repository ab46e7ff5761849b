// The control words of the built-in formatter, written in a letter's text
// in brackets: the fixed table of 20 words with the printer control string
// each one sends, and the state the words keep while a page prints.
#pragma once

#include <cstdint>

constexpr int kControlWords = 20;
constexpr int kMaxLineControlWords = 20;   // the code list of one output line

// Word numbers with a meaning of their own.
constexpr int kWordUnderlineOn = 8;
constexpr int kWordUnderlineOff = 9;
constexpr int kWordBoldOn = 10;
constexpr int kWordSuperscriptOff = 13;
constexpr int kWordJustifyOn = 18;
constexpr int kWordJustifyOff = 19;
// Printer strings: a word sends word number + 5; justification sends none.
constexpr int kFirstWordString = 5;
constexpr int kStringUnderlineOn = kWordUnderlineOn + kFirstWordString;    // 13
constexpr int kStringUnderlineOff = kWordUnderlineOff + kFirstWordString;  // 14

// The table in its fixed order: FONT1-4, BIN1-4, UL ON/OFF, BP ON/OFF,
// SP ON/OFF, WC1-4, JP ON/OFF.
extern const char* const kControlWordTable[kControlWords];

// The printer control string a word sends, or -1 (JP ON, JP OFF).
int control_word_string(int word);
// The pair (0 UL, 1 BP, 2 SP) of a toggle word 8 to 13, else -1.
int toggle_pair(int word);

// What the words of one page and one letter keep: the code list of the
// output line being built, the three toggle words (cleared each page) and
// the justify flag (cleared each letter).
struct ControlWordState {
    int16_t codes[kMaxLineControlWords] = {};
    int count = 0;
    int16_t toggles[3] = {};
    int justify = 0;
};

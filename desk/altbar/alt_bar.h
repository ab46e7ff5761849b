// The alternate key bar that F9 lays over a desk screen's own: its keys as
// data, Shift-F1 to Shift-F10 for their help, and the page underneath kept
// as it was, so that the screen's own labels, the page's fields and the
// highlighted key come back when the bar ends.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/forms/form_layout.h"

// When a key of a bar is offered.
enum class BarOffer {
    kAlways,
    kRecordShown,   // only while a record is on screen (else an empty label)
    kDosCommands,   // only when the comm file allows DOS commands
};

struct AltBarKey {
    const char* label;     // nullptr: an empty label (twelve zero bytes)
    const char* help_id;
    BarOffer offer;
};

struct AltBar {
    AltBarKey keys[kFormKeys];   // F1 to F10
    int title_column;            // the screen's title, written again after a DOS command
    const char* title;
};

// The form block as the screen had it when the bar came up.
class KeptPage {
public:
    KeptPage();
    // The page back in the form block, drawn when `draw` (after a function
    // that showed a form of its own), and the highlighted key back.
    void put_back(bool draw);
private:
    std::vector<unsigned char> block_;
    int active_key_ = -1;
};

// Shows the bar and reads keys: F1 and Shift-F1 to Shift-F10 show help.
// F2 to F8 as offered come back for the caller to act on (the page is then
// the caller's to put back); F9, Esc and F4 (after its DOS command, when
// commands are allowed) put the page back and give F9.
uint16_t choose_alt_bar_function(const AltBar& bar, bool record_shown, KeptPage& page);

// The alternate key bar that F9 lays over a desk screen's own: its keys as
// a key table whose rows carry their labels and help beside their actions,
// Shift-F1 to Shift-F10 for their help, and the page underneath kept as it
// was, so that the screen's own labels, the page's fields and the
// highlighted key come back when the bar ends.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/forms/form_layout.h"
#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "platform/keyboard/key_codes.h"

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

// What a bar's function gives the screen when it ends.
enum class BarEnd {
    kEnter,     // Enter
    kItsKey,    // the function's own key
};

// The screen a bar lies over, the state its rows' conditions read
// (key_needs::kRecordShown, kDosAllowed; tested silently, they decide
// which labels are offered) and the actions every bar shares.
struct AltBarState {
    struct Screen {
        const char* frame_title;   // the desk frame, drawn again after the preferences
        int title_column;          // the screen's title, written again after a DOS command
        const char* title;
        BarEnd function_end;
    };
    AltBarState(const Screen& screen, bool record_shown) : screen(screen), record_shown(record_shown) {}

    const Screen& screen;
    bool record_shown;
    KeptPage page;                  // taken as the bar comes up
    uint16_t result = keys::kF9;    // F9: the screen's page given back unchanged

    bool check(uint32_t need, uint16_t key) const;
    bool holds(uint32_t need) const { return check(need, 0); }

    // A function has run: its page put back and drawn, the bar ended.
    KeyResult function_done(uint16_t key);
    KeyResult edit_preferences(uint16_t& key);
    KeyResult run_dos_commands(uint16_t& key);   // then the bar ends
    KeyResult leave_bar(uint16_t& key);          // F9, Esc: the page given back
    KeyResult leave_bar_with_title(uint16_t& key);
};

// One F key's label and help as the bar offers them (nullptr: not offered).
struct BarLabel {
    const char* label = nullptr;
    const char* help = nullptr;
};

// The labels written over the page's, F9 made the highlighted key, drawn.
void show_bar_labels(const BarLabel (&labels)[kFormKeys]);
// F1 and Shift-F1 to Shift-F10: the offered key's help; false for any other key.
bool show_bar_help(const BarLabel (&labels)[kFormKeys], uint16_t key);

// The keys every bar has: F1's help, F2 the preferences, F4 the DOS
// commands (where allowed; the bar ends either way), Esc.
extern const KeyRow<AltBarState> kSharedBarKeys[5];

// The label a row offers for `key` (none when the row is not offered).
template <typename Screen>
bool offered_label(Screen& screen, std::span<const KeyRow<Screen>> rows, uint16_t key, BarLabel& label) {
    const KeyRow<Screen>* row = find_key_row(screen, rows, key);
    if (row == nullptr) return false;
    if (row->label != nullptr && key_needs_met(screen, *row, key)) label = {row->label, row->help};
    return true;
}

// Shows the bar and runs its keys (the bar's own rows before the shared
// ones) until a row ends it; what it ended with (F9 when the screen's page
// was given back unchanged).
template <typename Bar>
uint16_t run_alt_bar(Bar& bar, std::span<const KeyRow<Bar>> rows) {
    AltBarState& state = bar;
    BarLabel labels[kFormKeys];
    for (int k = 0; k < kFormKeys; ++k) {
        const auto key = static_cast<uint16_t>(keys::kF1 + (k << 8));
        if (!offered_label(bar, rows, key, labels[k]))
            offered_label<AltBarState>(state, kSharedBarKeys, key, labels[k]);
    }
    show_bar_labels(labels);
    for (;;) {
        uint16_t key = get_key();
        if (show_bar_help(labels, key)) continue;
        KeyResult r = dispatch_key(bar, rows, key);
        if (r == KeyResult::kNotMine) r = dispatch_key<AltBarState>(state, kSharedBarKeys, key);
        if (r == KeyResult::kLeave) return bar.result;
    }
}

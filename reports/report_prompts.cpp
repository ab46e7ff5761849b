// The prompt form: one line per prompt the layout uses, moved through
// with the editing keys, wrapping from 9 to 1.
#include "reports/report_prompts.h"

#include <cstdio>
#include <cstring>

#include "lib/edit/line_editor.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Draws the prompt form, writes a label line for each prompt in use, then edits the values one
// field at a time in a loop steered by the last key. Typed text goes straight into the caller's
// PromptTable, so no key brings the old values back. At least one prompt must be in use, since
// only a field edit reads a key that can end the loop.
constexpr int kValueColumn = 16;
constexpr int kValueWidth = 60;

int row_of(int n) { return n + 4; }

bool goes_back(uint16_t key) { return key == keys::kShiftTab || key == keys::kUp || key == keys::kLeft; }

}  // namespace

void edit_prompts(PromptTable& prompts, const char* report_code, bool help) {
    const RunSettings& rs = run_settings();
    int control = 0;
    const int16_t opened = open_file(&control, "control.sys", kModeReadOnly);
    if (opened == 0 || opened == kAlreadyOpen) {
        if (read_form(control, kPromptForm) == 0) {
            draw_form();
            unsigned char code[8] = {};
            std::memcpy(code, report_code, 6);
            unsigned char* const records[4] = {nullptr, code, nullptr, nullptr};
            paint_form_values(0, 0, records);
        }
        // A control file found already open stays open; only a handle opened here is closed.
        if (opened == 0) close_file(control);
    }
    for (int n = 1; n <= kPrompts; ++n) {
        if (!prompts.used[n - 1]) continue;
        char label[40];
        std::snprintf(label, sizeof label, "%d %.10s:", n, prompts.slots[n - 1].label);
        write_text_at(row_of(n), 2, rs.prompt_colour, label, 0);
    }
    int n = 1;
    uint16_t key = keys::kEnter;
    for (;;) {
        // An unused number keeps the last key, so the move goes on the same way: with 2 and 5 in
        // use, Up from 5 passes 4 and 3 and stops at 2.
        if (prompts.used[n - 1]) {
            char value[kValueWidth + 1];
            std::memset(value, ' ', kValueWidth);
            const char* held = prompts.slots[n - 1].value;
            // Only the characters before the zero are copied, so the rest of the 60 stay blank for
            // the editor.
            std::memcpy(value, held, strnlen(held, kValueWidth));
            value[kValueWidth] = '\0';
            key = edit_field(value, row_of(n), kValueColumn, kValueWidth, 'a', nullptr, 1);
            std::memcpy(prompts.slots[n - 1].value, value, kValueWidth);
            prompts.slots[n - 1].value[kValueWidth] = '\0';
        }
        if (key == keys::kEsc || key == keys::kF9 || key == keys::kF10) break;
        if (key == keys::kF1 && help) {
            show_help(kPromptHelp);
            continue;
        }
        n = goes_back(key) ? (n == 1 ? kPrompts : n - 1) : (n == kPrompts ? 1 : n + 1);
    }
    for (PromptSlot& slot : prompts.slots) trim_right(slot.value);
    clear_area(4, 1, 20, 78);
}

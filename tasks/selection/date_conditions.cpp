// Resolving date values and the date prompts of conditions. The selection
// and the steps resolve alike: a '~' anywhere makes a value relative.
#include "tasks/selection/date_conditions.h"

#include <cstdio>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/dates/relative_dates.h"
#include "lib/dates/value_editors.h"
#include "lib/edit/line_editor.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kPromptRow = 22;
// The rightmost column where the date may start; after a prompt of more than 67 characters the
// date overwrites the prompt's tail.
constexpr int kLastDateColumn = 80 - 10;

}  // namespace

void resolve_date_value(char* value, const char* prompt) {
    resolve_default_date(value);
    if (!is_blank(value, kDateSize)) return;
    RunSettings& rs = run_settings();
    clear_area(kPromptRow, 1, kPromptRow + 1, 78);
    write_text_at(kPromptRow, 2, rs.prompt_colour, prompt, 0);
    char today[9];
    today_text(today);
    // Copies without the terminator, so the bytes of the value after the date stay as they are.
    std::memcpy(value, today, kDateSize);
    // The prompt starts in column 2, so one of 20 characters ends in column 21 and the date goes
    // to column 23, with one blank between.
    int column = static_cast<int>(std::strlen(prompt)) + 3;
    uint16_t key = edit_date(value, kPromptRow, column < kLastDateColumn ? column : kLastDateColumn);
    rs.esc_flag = key == keys::kEsc ? 1 : 0;
    draw_key_bar();
}

void prompt_selection_date_conditions(ConditionLine lines[kConditionLines], const FieldDictionary& contacts,
                                      const FieldDictionary* companies, const char* line_files, const char* prefix,
                                      bool esc_stops) {
    for (int i = 0; i < kConditionLines; ++i) {
        ConditionLine& line = lines[i];
        if (line.field_number == 0) continue;
        // Without a company dictionary or line files, each line is looked up among the contact
        // fields.
        const bool company = companies && line_files && line_files[i] == kLineTestsCompany;
        const FieldEntry* entry = (company ? *companies : contacts).field(line.field_number);
        if (entry == nullptr || entry->type != kDate) continue;
        char prompt[80];
        std::snprintf(prompt, sizeof prompt, "%s %-15.15s %2.2s", prefix, entry->name, line.test);
        resolve_date_value(reinterpret_cast<char*>(line.value), prompt);
        // Cleared after every date line, so an Esc neither ends this loop nor reaches the caller.
        if (!esc_stops) run_settings().esc_flag = 0;
        // A value that needed no prompt leaves the flag untouched, so with esc_stops a flag
        // already set on entry ends the loop at the first date line.
        if (run_settings().esc_flag) return;
    }
}

void prompt_date_conditions(ConditionLine lines[kConditionLines], const FieldDictionary& dictionary,
                            const char* prefix, bool esc_stops) {
    prompt_selection_date_conditions(lines, dictionary, nullptr, nullptr, prefix, esc_stops);
}

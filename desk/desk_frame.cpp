// The desk frame and the new-value prompt box.
#include "desk/desk_frame.h"

#include <cstring>

#include "lib/edit/line_editor.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/main_frame.h"

// Draws the border a desk screen is redrawn in and runs a boxed one-line edit that puts back what
// it covered.
void draw_desk_frame(const char* title) {
    draw_main_frame(title, FrameClearing::kAsGiven);
    show_message_at(24, 32, run_settings().frame_colour, kMsgDeskFrameLabel);
}

int prompt_new_value(char* buffer, int offset, int length, const char* prompt, int row, const PromptBoxExtras& extras) {
    const RunSettings& rs = run_settings();
    uint16_t* saved = nullptr;
    save_screen_area(&saved, 13, row, 5, 44);
    draw_window(15, row + 1, 3, 40, "");
    write_text_at(row + 1, 17, rs.prompt_colour, "Enter a new", 0);
    write_text_at(row + 2, 17, rs.prompt_colour, prompt, 0);
    if (extras.third_line != nullptr) write_text_at(row + 3, 17, rs.prompt_colour, extras.third_line, 0);
    char* field = buffer + offset;
    // The old value is lost here, even if the user then abandons the edit.
    std::memset(field, extras.fill, static_cast<size_t>(length));
    // The prompt starts in column 17 and one blank column follows it: a prompt of 12 characters
    // fills 17 to 28, and the field starts at 12 + 18 = 30.
    const uint16_t key = edit_field(field, row + 2, static_cast<int>(std::strlen(prompt)) + 18, length, 'A', nullptr, 1);
    if (extras.ended_by != nullptr) *extras.ended_by = key;
    restore_screen_area(saved);
    return is_blank(field, length) ? 0 : 1;
}

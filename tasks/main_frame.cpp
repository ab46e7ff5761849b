// Drawing taskrun's screen frame.
#include "tasks/main_frame.h"

#include <cstdio>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"

namespace {

void put_cell(int row, int column, unsigned char ch, int colour) {
    char text[2] = {static_cast<char>(ch), 0};
    write_text_at(row, column, colour, text, 0);
}

void frame_line(int row, unsigned char left, unsigned char right, int colour) {
    // 80 columns and the terminator; the two ends replace the fill character at columns 0 and 79.
    char line[81];
    std::memset(line, 196, 80);
    line[0] = static_cast<char>(left);
    line[79] = static_cast<char>(right);
    line[80] = 0;
    write_text_at(row, 0, colour, line, 0);
}

void show_weekday_and_date() {
    const RunSettings& rs = run_settings();
    char today[9];
    today_text(today);
    char text[40];
    std::snprintf(text, sizeof text, "%.3s %s", current_date_time().weekday_name, format_date(today));
    write_text_at(1, 64, rs.data_colour, text, 0);
}

void centred(int row, const char* text, int colour) {
    const int length = static_cast<int>(std::strlen(text));
    // A text of 10 characters starts at column 35. From 82 characters on the result is negative,
    // and the text starts at column 0 instead.
    int column = 40 - length / 2;
    if (column < 0) column = 0;
    write_text_at(row, column, colour, text, 0);
}

}  // namespace

// The order matters: the date is refreshed before it is shown, the clear attribute is set before
// the screen is cleared, and the texts come after the clearing that would wipe them.
void draw_main_frame(const char* title, FrameClearing clearing) {
    RunSettings& rs = run_settings();
    refresh_date_time();
    if (clearing == FrameClearing::kFromBackground) rs.clear_attribute = static_cast<int16_t>(rs.background_colour * 16);
    clear_screen();
    show_weekday_and_date();
    const int frame = rs.frame_colour;
    frame_line(0, 218, 191, frame);
    frame_line(3, 195, 180, frame);
    frame_line(21, 195, 180, frame);
    frame_line(24, 192, 217, frame);
    // Rows 0, 3, 21 and 24 are left out because frame_line has already given them their own end
    // characters.
    for (int row : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23}) {
        put_cell(row, 0, 179, frame);
        put_cell(row, 79, 179, frame);
    }
    // Without a title the frame keeps only its border and the date; company and database name are
    // not drawn.
    if (title == nullptr || title[0] == '\0') return;
    centred(1, title, frame);
    centred(2, rs.company_name, frame);
    const int length = show_label_at(2, 2, frame, kMsgDatabaseLabel);
    char name[12];
    std::snprintf(name, sizeof name, " %-10.10s", rs.database_name);
    // The label's length, returned by show_label_at, places the name directly after it.
    write_text_at(2, 2 + length, rs.data_colour, name, 0);
    tell_label(kMsgDatabaseLabel, name);
    // Drawn a second time because a centred title of 49 characters or more reaches column 64 and
    // overwrites the start of the date.
    show_weekday_and_date();
}

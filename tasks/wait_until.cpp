// WAIT UNTIL: once a second the clock and the time left are shown; the
// wait ends when the minutes of the day reach the target's.
#include "tasks/wait_until.h"

#include <cstdio>

#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"

// Holds the run in rounds of one second until a target time of day, or until Esc answers the
// message box. Times count in minutes from midnight of the starting day, so both sides may pass 24
// hours: 02:30 set at 23:00 becomes 26:30, and 01:00 the next day counts as 25:00, leaving 90
// minutes. The step learns of the Esc through the shared esc_flag.
int minutes_left(int target_hour, int target_minute, int now_hour, int now_minute, bool next_day) {
    if (next_day) now_hour += 24;
    return (target_hour * 60 + target_minute) - (now_hour * 60 + now_minute);
}

void wait_until(const char parameter[6], bool company) {
    RunSettings& rs = run_settings();
    const int top = company ? 10 : 9;
    clear_area(top, 1, 20, 78);
    const int length = show_message_at(10, 10, rs.prompt_colour, kMsgWaitingUntil);
    char shown[8];
    std::snprintf(shown, sizeof shown, " %-6.6s", parameter);
    write_text_at(10, 10 + length, rs.data_colour, shown, 0);

    char text[7] = {};
    // The six characters need not end in a NUL, so sscanf gets a terminated copy.
    for (int i = 0; i < 6; ++i) text[i] = parameter[i];
    int hour = 0, minute = 0;
    std::sscanf(text, "%d:%d", &hour, &minute);
    // Brings a negative hour into range too: -1 becomes 23. Text without numbers leaves 0:0,
    // midnight.
    hour = ((hour % 24) + 24) % 24;
    minute = ((minute % 60) + 60) % 60;

    const KitDateTime start = refresh_date_time();
    const int day = start.day;
    // Only the hours are compared: at 14:10, 13:50 means tomorrow, but 14:05 gives -5 and ends the
    // wait at once.
    if (hour < start.hour) hour += 24;
    for (;;) {
        const KitDateTime& now = refresh_date_time();
        char clock[12];
        std::snprintf(clock, sizeof clock, "%10.10s", now.time_text);
        write_text_at(2, 68, rs.data_colour, clock, 0);
        const int left = minutes_left(hour, minute, now.hour, now.minute, now.day != day);
        if (left <= 0) break;
        char line[64];
        std::snprintf(line, sizeof line, "%d hour(s) and %d minute(s) left...   ", left / 60, left % 60);
        write_text_at(12, 10, rs.data_colour, line, 0);
        if (key_available()) {
            get_key();
            if ((show_message_box(kMsgEscStopsOtherKeysGoOn) & 0xFF) == 27) {
                rs.esc_flag = 1;
                break;
            }
        }
        wait_seconds(1);
    }
    clear_area(top, 1, 20, 78);
}

StepOutcome run_wait_until_step(StepCall& call) {
    RunSettings& rs = run_settings();
    // A flag left set earlier would make a finished wait count as interrupted.
    rs.esc_flag = 0;
    wait_until(call.step->parameter, call.side == ListSide::kCompanies);
    return rs.esc_flag ? StepOutcome::kInterrupted : StepOutcome::kDone;
}

// The key wait with the running clock. The loop sleeps in the keyboard's
// poll (or until a macro's timed wait may be over) between looks, so an
// idle program costs nothing; a key script that has run out ends the
// program here instead of waiting for ever.
#include "lib/edit/line_editor.h"

#include <algorithm>

#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"

namespace {

int32_t g_last_second_shown = -1;
constexpr int kLookIntervalMs = 200;

}  // namespace

void show_clock() {
    const KitDateTime& now = refresh_date_time();
    g_last_second_shown = now.hour * 3600 + now.minute * 60 + now.second;
    write_text_at(kClockRow, kClockColumn, run_settings().data_colour, now.time_text, 0);
}

int16_t wait_key_with_clock(int row, int column) {
    for (;;) {
        int16_t available = key_available();
        if (available) return available;
        if (seconds_of_day() != g_last_second_shown) {
            show_clock();
            set_cursor(0, row, column);
        }
        const MacroPlayback& p = macro_playback();
        if (p.waiting) {
            sleep_ms(std::clamp<int64_t>(p.wait_until_ms - monotonic_ms(), 1, kLookIntervalMs));
        } else if (keyboard_exhausted()) {
            end_of_key_script();
        } else {
            bios_wait_key(kLookIntervalMs);
        }
    }
}

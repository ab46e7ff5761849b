// The simulated call: writes straight into the display memory and plays
// its tones through the console's speaker (the terminal bell; nothing when
// headless). It reads no key, so a key typed meanwhile changes nothing.
#include "utils/modemdemo/modem_call.h"

#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/video/text_screen.h"

namespace {

// The 0 ends the list for play_dial_tones, so eight tones are played and a new one must go before
// it.
constexpr int kDialTones[] = {70, 262, 262, 262, 330, 392, 196, 196, 0};
constexpr int kToneTicks = 3;
constexpr int kToneGapTicks = 5;
// The four edges are inclusive, so the window is 9 rows by 40 columns with its border.
constexpr int kWindowTop = 6;
constexpr int kWindowBottom = 14;
constexpr int kWindowLeft = 20;
constexpr int kWindowRight = 59;
constexpr int kColourBackground = 1;
constexpr int kMonoBackground = 7;

// Shared by each put_cell call: modemdemo_main resets it to 0 and draw_window changes it, so text
// typed after the window is drawn takes the window's background.
uint8_t g_background = 0;   // the colours' background nibble

uint16_t* cells() { return screen_cells(); }

void put_cell(int row, int column, unsigned char ch, int colour) {
    // Text that runs off the screen is dropped here instead of being written outside the display
    // memory.
    if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return;
    // The character is the low byte and the attribute the high one: 'A' (0x41) in colour 15 on
    // background 1 becomes 0x1F41.
    cells()[row * kScreenColumns + column] = static_cast<uint16_t>(ch | ((g_background << 4 | (colour & 0x0F)) << 8));
    mark_screen_changed();
}

void draw_window() {
    const int bg = display_memory(kColourSegment) != nullptr ? kColourBackground : kMonoBackground;
    scroll_up(kWindowTop, kWindowLeft, kWindowBottom, kWindowRight, 0, static_cast<uint8_t>(bg << 4));
    // Set before the border is drawn, so that the frame gets the same background as the fill.
    g_background = static_cast<uint8_t>(bg);
    for (int c = kWindowLeft + 1; c < kWindowRight; ++c) {
        put_cell(kWindowTop, c, 196, kStatusColour);
        put_cell(kWindowBottom, c, 196, kStatusColour);
    }
    // The corners are code page 437 line characters, and the loops over the sides leave these four
    // cells out.
    put_cell(kWindowTop, kWindowLeft, 218, kStatusColour);
    put_cell(kWindowTop, kWindowRight, 191, kStatusColour);
    put_cell(kWindowBottom, kWindowLeft, 192, kStatusColour);
    put_cell(kWindowBottom, kWindowRight, 217, kStatusColour);
    for (int r = kWindowTop + 1; r < kWindowBottom; ++r) {
        put_cell(r, kWindowLeft, 179, kStatusColour);
        put_cell(r, kWindowRight, 179, kStatusColour);
    }
}

// A label, then its dots, `delay` ticks a dot.
void progress_line(int row, const char* label, int dots_column, const char* dots, int delay) {
    // The label appears at once and only the dots are slow. Each caller's dots column is 25 plus
    // the label's length, as with the 17 characters of "Sending Contacts " and column 42.
    type_text(row, 25, kStatusColour, 0, label);
    type_text(row, dots_column, kStatusColour, delay, dots);
}

}  // namespace

void wait_ticks(int ticks) {
    // Refreshed before sleeping, so what was written since the last wait is visible during this
    // one.
    console_refresh(true);
    // 182 ticks last 10000 ms, so 10 ticks sleep 549 ms, rounded down. The product is widened to
    // 64 bits before multiplying.
    sleep_ms(static_cast<int64_t>(ticks) * 10000 / 182);
}

void type_text(int row, int column, int colour, int delay, const char* text) {
    set_cursor(0, row, column);
    for (const char* p = text; *p; ++p) {
        // The wait comes before the character, which therefore reaches the display at the next
        // refresh, not at this one.
        if (delay != 0) wait_ticks(delay);
        if (*p == '\n') {
            ++row;
            column = 0;
        } else {
            put_cell(row, column, static_cast<unsigned char>(*p), colour);
            if (++column == kScreenColumns) {
                column = 0;
                ++row;
            }
        }
        // The row can pass the bottom because nothing scrolls; the cursor is then held on the last
        // row.
        set_cursor(0, row < kScreenRows ? row : kScreenRows - 1, column);
    }
}

void play_dial_tones() {
    for (const int* f = kDialTones; *f != 0; ++f) {
        console_tone(*f, kToneTicks);
        // With the gap, each tone takes 8 ticks of waiting, so the eight tones take about 3.5
        // seconds.
        wait_ticks(kToneTicks);
        wait_ticks(kToneGapTicks);
    }
}

void modemdemo_main() {
    g_background = 0;
    type_text(0, 0, kStatusColour, 0, "[ Initializing Modem ]");
    const char* const dialogue[] = {"AT", "OK", "AT", "OK"};
    for (int i = 0; i < 4; ++i) {
        wait_ticks(10);
        type_text(2 + i, 0, kDialogueColour, 2, dialogue[i]);
    }
    wait_ticks(10);
    type_text(7, 0, kStatusColour, 0, "[ Dialing the Phone ]");
    wait_ticks(10);
    // The newline leaves the cursor at the start of row 10, where the reply is typed next.
    type_text(9, 0, kDialogueColour, 2, "ATDT555-7900\n");
    wait_ticks(10);
    type_text(10, 0, kDialogueColour, 0, "OK");
    wait_ticks(10);
    play_dial_tones();
    wait_ticks(10);
    type_text(11, 0, kDialogueColour, 2, "Connected 1200");
    wait_ticks(10);
    type_text(13, 0, kStatusColour, 0, "[ Logging onto Compuserve ]");
    wait_ticks(30);
    type_text(15, 0, kStatusColour, 0, "[ Connection Established ]");
    // The window covers rows 6 to 14 from column 20 to 59, including the ends of earlier lines
    // there; the message on row 15 stays whole.
    draw_window();
    progress_line(8, "Sending Contacts ", 42, "............", 25);
    wait_ticks(120);
    progress_line(10, "Receiving Leads ", 41, "..........", 25);
    wait_ticks(120);
    progress_line(12, "Disconnecting ", 39, "...........", 10);
    wait_ticks(25);
    console_refresh(true);
}

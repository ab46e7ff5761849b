// The curses drawing of the 80 x 25 cells. Keys are not read through
// curses (the keyboard decodes the bytes itself, so Esc comes at once);
// curses only draws. A cell's attribute: bits 0-3 foreground, 4-6
// background, 7 blink. Colour pairs are made on first use. A window
// smaller than 80 x 25 shows a notice of the size needed instead.
#include "platform/video/terminal_screen.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/video/cp437.h"
#include "platform/video/text_screen.h"

namespace {

// Draws the shared cell array on the terminal through curses and keeps a copy of what was last
// drawn, so an ordinary draw repaints just the cells that differ. terminal_open comes first: it
// saves the terminal modes, starts curses, stores the restore bytes and makes a full draw; until
// then the other entry points return at once. Resume and resize lead back to a full draw, because
// the copy no longer tells what the terminal shows. A window that is too small diverts drawing to
// a notice and leaves the copy untouched.
bool g_open = false;
bool g_utf8 = false;
bool g_colour = false;
bool g_bright_colours = false;   // 16 colours without bold
uint16_t g_shown[kScreenCells];
// The pair number for each foreground and background, 0 while none is made. Numbering starts at 1
// because curses keeps pair 0 for the default colours.
short g_pairs[16][8];
short g_next_pair = 1;

// Saved for the restore from a signal handler.
termios g_saved_modes;
bool g_have_saved_modes = false;
char g_restore_seq[128];
size_t g_restore_len = 0;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey).
const short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Appends one terminfo string to the restore bytes while curses is running, so a signal handler
// needs no lookup. tigetstr answers null for an absent capability and -1 for a name that is not a
// string capability. A string that would not fit is left out whole, since half an escape sequence
// would garble the terminal.
void add_capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(s);
    if (g_restore_len + n >= sizeof g_restore_seq) return;
    std::memcpy(g_restore_seq + g_restore_len, s, n);
    g_restore_len += n;
}

short pair_for(int fg, int bg) {
    if (!g_colour) return 0;
    // With 8 colours, foregrounds 1 and 9 share a pair; draw_cell tells them apart by bold.
    int f = g_bright_colours ? fg & 15 : fg & 7;
    short& p = g_pairs[f][bg & 7];
    // Once the terminal's pairs are used up the entry stays 0 and the cell gets the default
    // colours.
    if (p == 0 && g_next_pair < COLOR_PAIRS) {
        // Foreground 12 with 16 colours: 12 & 7 is 4, which maps to COLOR_RED (1), and the bright
        // bit adds 8, giving 9.
        short curses_fg = static_cast<short>(kCursesColour[fg & 7] + ((g_bright_colours && (fg & 8)) ? 8 : 0));
        init_pair(g_next_pair, curses_fg, kCursesColour[bg & 7]);
        p = g_next_pair++;
    }
    return p;
}

void draw_cell(int row, int column, uint16_t cell) {
    auto ch = static_cast<uint8_t>(cell & 0xFF);
    int attribute = cell >> 8;
    int fg = attribute & 15, bg = (attribute >> 4) & 7;
    attr_t attrs = A_NORMAL;
    if ((fg & 8) && !g_bright_colours) attrs |= A_BOLD;
    if (attribute & 0x80) attrs |= A_BLINK;
    // Without colour, a background other than black can be shown only as reverse video.
    if (!g_colour && bg != 0) attrs |= A_REVERSE;
    short pair = pair_for(fg, bg);
    if (g_utf8) {
        wchar_t wide[2] = {static_cast<wchar_t>(cp437_to_unicode(ch)), 0};
        cchar_t cc;
        setcchar(&cc, wide, attrs, pair, nullptr);
        mvadd_wch(row, column, &cc);
        return;
    }
    chtype out;
    if (ch >= 32 && ch < 127) {
        out = ch;
    } else if (char cls = cp437_line_class(ch)) {
        out = NCURSES_ACS(cls);
    } else {
        out = ch == 0 ? ' ' : '?';
    }
    mvaddch(row, column, out | attrs | static_cast<attr_t>(COLOR_PAIR(pair)));
}

// A window smaller than the 80 x 25 screen would cut it off: instead it
// says what the program needs, until the window grows (a resize draws
// everything again).
bool g_size_notice = false;

bool window_too_small() { return LINES < kScreenRows || COLS < kScreenColumns; }

void draw_size_notice() {
    char text[200];
    std::snprintf(text, sizeof text, "%s needs a window of %d columns and %d rows; this one has %d columns and %d rows. "
                  "Make the window larger.", program_invocation_short_name, kScreenColumns, kScreenRows, COLS, LINES);
    erase();
    attrset(A_NORMAL);
    // Word-wrapped to the window's width.
    int row = 0;
    const char* at = text;
    while (*at != '\0' && row < LINES && COLS > 0) {
        size_t n = std::strlen(at);
        // Breaks at the last blank that fits, testing the character just past the row so that a
        // word ending at the edge stays whole. At width 10, "Make the window" gives "Make the",
        // and the blank after it is skipped. Without a blank the word is cut at the width.
        if (n > static_cast<size_t>(COLS)) {
            n = static_cast<size_t>(COLS);
            while (n > 1 && at[n] != ' ') --n;
            if (n == 1) n = static_cast<size_t>(COLS);
        }
        mvaddnstr(row++, 0, at, static_cast<int>(n));
        at += n;
        while (*at == ' ') ++at;
    }
    curs_set(0);
    refresh();
    g_size_notice = true;
}

void place_cursor() {
    int row = 0, column = 0;
    get_cursor(0, &row, &column);
    uint8_t start = 0, end = 0;
    get_cursor_shape(&start, &end);
    bool hidden = (start & kCursorHideBit) || row >= kScreenRows || column >= kScreenColumns;
    curs_set(hidden ? 0 : ((end - (start & 0x1F)) >= 3 ? 2 : 1));
    if (!hidden) move(row, column);
}

}  // namespace

bool terminal_open() {
    if (g_open) return true;
    // Must come before nl_langinfo and newterm, which both go by the locale set here.
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    g_utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    // Read before newterm and raw change the modes; otherwise the emergency restore would put back
    // raw input.
    g_have_saved_modes = tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
    // newterm reports failure by null, where initscr would end the program.
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return false;
    set_term(screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    if (has_colors()) {
        start_color();
        g_colour = true;
        g_bright_colours = COLORS >= 16;
    }
    std::memset(g_pairs, 0, sizeof g_pairs);
    g_next_pair = 1;
    g_restore_len = 0;
    add_capability("sgr0");
    add_capability("cnorm");
    add_capability("rmcup");
    g_open = true;
    terminal_draw(true);
    return true;
}

void terminal_draw(bool full) {
    if (!g_open) return;
    if (window_too_small()) {
        // The notice is drawn once and then left alone until a full draw, such as the one after a
        // resize.
        if (!g_size_notice || full) draw_size_notice();
        return;
    }
    if (g_size_notice) {
        g_size_notice = false;
        erase();
        // The erase took away what g_shown describes, so comparing against it would leave
        // unchanged cells blank.
        full = true;
    }
    const uint16_t* cells = screen_cells();
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            int i = r * kScreenColumns + c;
            if (full || cells[i] != g_shown[i]) draw_cell(r, c, cells[i]);
        }
    std::memcpy(g_shown, cells, sizeof g_shown);
    // Comes after the cells, because drawing them moves the curses cursor.
    place_cursor();
    refresh();
}

void terminal_close() {
    if (!g_open) return;
    curs_set(1);
    endwin();
    g_open = false;
}

void terminal_suspend() {
    if (!g_open) return;
    // Keeps the current modes for reset_prog_mode in terminal_resume. g_open stays true, so the
    // session can be taken up again.
    def_prog_mode();
    endwin();
}

void terminal_resume() {
    if (!g_open) return;
    reset_prog_mode();
    // Makes the next refresh repaint everything, as another program may have written on the
    // terminal meanwhile.
    clearok(curscr, TRUE);
    terminal_draw(true);
}

void terminal_bell() {
    if (g_open) beep();
}

void terminal_resize() {
    if (!g_open) return;
    winsize ws{};
    // A size reported as 0 is ignored and curses keeps the one it had.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    erase();
    clearok(curscr, TRUE);
    terminal_draw(true);
}

// Uses just write and tcsetattr, which a signal handler may call; endwin is not among such
// functions. Clearing g_open turns later draws and terminal_close into no-ops.
void terminal_emergency_restore() {
    if (!g_open) return;
    if (g_restore_len > 0) {
        ssize_t ignored = write(STDOUT_FILENO, g_restore_seq, g_restore_len);
        (void)ignored;
    }
    if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    g_open = false;
}

// The terminal front end's drawing, behind the console: curses set-up,
// CP437 to Unicode (or the terminal's line set without UTF-8), the 16 PC
// colours, the cursor, and the restore. Only the console calls these.
#pragma once

// Takes the terminal (raw input, no echo, alternate screen). false when
// the terminal cannot be used; nothing is changed then.
bool terminal_open();
// Draws the cells that differ from what the terminal shows (all of them
// when full), then the cursor.
void terminal_draw(bool full);
void terminal_close();
void terminal_suspend();
void terminal_resume();
void terminal_bell();
// Takes the new window size after SIGWINCH and redraws everything.
void terminal_resize();
// Async-signal-safe: puts the saved terminal modes back and leaves the
// alternate screen with the cursor shown.
void terminal_emergency_restore();

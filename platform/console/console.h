// The console: which front end shows the text screen (the terminal through
// curses, or headless), its start and its restore on every way out (normal
// end, exit(), SIGTERM, SIGHUP, SIGINT), the screen dump (PELLMARK_SCREEN)
// the speaker tone, and the break (Ctrl-C, SIGINT) with the program's
// handler for it. The keyboard starts it on first use; programs may start
// it earlier with console_start().
//
// Choice: PELLMARK_KEYS set (not empty) -> scripted keyboard, headless; otherwise a
// terminal on both standard input and output -> terminal front end;
// otherwise headless with no keys at all.
#pragma once

enum class ConsoleKind { NotStarted, Terminal, Headless };

// Starts the front end the environment calls for (once; later calls do
// nothing). Registers the restore at exit and the signal handlers.
void console_start();
ConsoleKind console_kind();
// Tests: use the headless front end whatever the environment says.
void console_start_headless();

// Draws changed cells and the cursor on the terminal front end. Without
// force it draws at most every few hundredths of a second, so polling
// loops may call it freely.
void console_refresh(bool force);
// Forgets what the terminal shows and draws the whole screen again.
void console_redraw();

// Gives the terminal back (for a DOS command) and takes it again.
void console_suspend();
void console_resume();

// The final screen dump and the terminal restore; runs at exit.
void console_stop();

// A line for the user on standard error, begun with the program's own
// name ("compdesk: ..."): written at once, or, while the terminal front
// end holds the screen (where it would be drawn over), kept and written
// after the terminal is given back at the end.
void tell_on_stderr(const char* text);
// The program's own name, as it was started.
const char* program_name();

// The speaker: a bell on the terminal, nothing headless. Counted for tests.
void console_tone(int frequency_hz, int ticks);
int console_tone_count();

// Appends the screen to the file PELLMARK_SCREEN names, if any, as
// "--- screen N" and the 25 rows in UTF-8 (trailing blanks kept).
void append_screen_dump();

// The file descriptor the terminal front end reads keys from, or -1.
int console_input_fd();
// A resize was signalled since the last call (and clears the note).
bool console_take_resize();
// Restores the terminal at once from a signal handler or before _exit.
void console_emergency_restore();
// Runs on a terminating signal after the terminal restore, before the
// signal's own action: async-signal-safe work only (removing files).
void set_terminate_cleanup(void (*cleanup)());

// The break: Ctrl-C typed on the terminal, SIGINT, or "Break" in a key
// script. A program installs its handler with set_break_handler; it runs
// in the normal flow (never inside the signal), the next time the program
// tests the keyboard or reads a key. Without a handler a break ends the
// program as SIGINT does, after restoring the terminal. A handler that
// wants the default action while it asks its question sets nullptr and
// installs itself again afterwards.
using BreakHandler = void (*)();
void set_break_handler(BreakHandler handler);
bool break_handler_installed();
// From a signal handler or the terminal decoder: a break is pending
// (async-signal-safe).
void note_break_signal();
// Clears the pending break and tells whether there was one.
bool take_break_signal();
// Runs the installed handler, or the default action.
void run_break_handler();

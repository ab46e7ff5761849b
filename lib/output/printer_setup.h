// The printer set-up dialog ("PRINTR"): the user picks where output of one
// kind goes; the choice is kept per user and kind in PARM.SYS.
#pragma once

#include <cstdint>

// Returns the ending key: F9 accepted and stored, Esc or F10 cancelled.
uint16_t printer_setup_dialog(int kind);

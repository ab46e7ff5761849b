// What compdesk holds from the comm file beyond the shared run settings:
// the dialling strings, numbering, the find screens' first key path and
// the option words as the menu program stored them. One set per process.
#pragma once

#include <cstdint>

#include "desk/comm_block.h"

struct DeskSettings {
    char number_prefix[4] = {};          // of new contact and company numbers
    char modem_setup[2][46] = {};
    char default_country[3] = {};
    char find_key_digit = '0';
    int16_t option_words[kCommOptionWords] = {};   // as stored; the run settings hold their meaning
    int16_t modem_ready = 0;
    int16_t modem_port = 0;
    char new_numbers_unasked = 'N';
};

DeskSettings& desk_settings();
void reset_desk_settings();

// F2 "Preferences" of the desk's alternate key bars: the five screen
// colours and five desk options on the form KVPM21 of CONTROL.SYS, with two
// ready-made colour schemes. What F10 stores is in force at once (the run
// and desk settings) and reaches the comm file when the desk ends.
#pragma once

#include <cstdint>

#include "desk/desk_settings.h"
#include "lib/settings/run_settings.h"

constexpr int kPreferenceChars = 15;

// The form's one record: colours at 0, 2, 4, 6, 8 (two characters each),
// then the salutation letter (F/I), modem present (Y/N), modem port (1/2),
// follow-up rule (digit) and letter activity (Y/N).
struct PreferenceText {
    char text[kPreferenceChars + 1];
};

// The work text from the settings in force.
PreferenceText preference_text(const RunSettings& run, const DeskSettings& desk);
// Stores the work text as F10 does (options first, then the colours and
// the clear attribute); returns the new clear attribute.
int16_t store_preferences(const PreferenceText& text, RunSettings& run, DeskSettings& desk);

// Edits the preferences; 27 for Esc (nothing stored), else (F10) the new
// clear attribute. A form that cannot be read counts as Esc.
int edit_preferences();

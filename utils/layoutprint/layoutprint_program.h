// layoutprint: asks for a dictionary file's name, then prints the layout
// of every field list in it. No arguments, no comm file.
#pragma once

#include "lib/settings/run_settings.h"
#include "lib/startup/program_start.h"

constexpr int kExitLayoutPrinted = 0;       // printed, or left with Esc
constexpr int kExitLayoutNoMemory = 1;
constexpr int kExitLayoutOutputFailed = 7;  // the output did not open or not everything went out

int layoutprint_main(const ProgramStart& start);

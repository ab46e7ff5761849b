// The start of every program of the system, in its order: the form block,
// the display segment, the console, the fatal reporter, the text windows,
// the break handler and the printer's translation table.
#pragma once

#include "lib/fatal/program_end.h"
#include "lib/settings/run_settings.h"

struct ProgramStart {
    // A test starts a program with an allocator that fails; nullptr: the
    // program has no forms and no form block is allocated.
    FormBlockAllocator allocate = allocate_form_block;
    // How the fatal report and a confirmed break end the process.
    ProgramEnd end = nullptr;
};

// False when there is no memory for the form block; nothing else is done then.
bool start_program(const ProgramStart& start);

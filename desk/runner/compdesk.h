// compdesk: the company desk's entry point and start-up order. Everything
// comes from the comm file named by the first argument; the run is the
// company task list named there, and the end writes the comm file back.
#pragma once

#include "lib/settings/run_settings.h"

// Exit codes of compdesk (the README lists them with taskrun's).
constexpr int kExitDeskNoFormBlock = 5;   // no memory for the form block; nothing done

int compdesk_main(int argc, char** argv, FormBlockAllocator allocate = allocate_form_block);

// The first steps of compdesk's start-up, up to the comm file: the form
// block, the screen, the error reporters, the text windows, the break
// handler and the printer translations. False when there is no memory for
// the form block (nothing else is done then).
bool start_desk_program(FormBlockAllocator allocate = allocate_form_block);

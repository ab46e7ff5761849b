// compdesk: the company desk's entry point and start-up order. Everything
// comes from the comm file named by the first argument; the run is the
// company task list named there, and the end writes the comm file back.
#pragma once

#include "desk/desk_services.h"
#include "desk/screens/desk_branches.h"
#include "lib/startup/program_start.h"
#include "tasks/step_type.h"

// Exit codes of compdesk (the README lists them with taskrun's).
constexpr int kExitDeskNoFormBlock = 5;   // no memory for the form block; nothing done

// What the program's main assembles: the desk's step types, the desk
// reports and letters, the screens' alternate key bars, and its start.
struct DeskProgram {
    StepTable steps{};
    DeskReportServices reports{};
    DeskAltBars alt_bars{};
    ProgramStart start{};
};

int compdesk_main(int argc, char** argv, const DeskProgram& program);

// The first steps of compdesk's start-up, up to the comm file: the
// program's start and its services put in place. False when there is no
// memory for the form block (nothing else is done then).
bool start_desk_program(const DeskProgram& program);

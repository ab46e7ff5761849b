// taskrun: the batch task manager's entry point and start-up order.
#pragma once

#include "lib/settings/run_settings.h"
#include "lib/startup/program_start.h"
#include "tasks/command_line.h"
#include "tasks/step_type.h"

// The step types of the program's build, assembled by its main.
struct TaskrunStepTables {
    StepTable contacts;
    StepTable companies;
};

// The program: exit code 1 when the form block cannot be had (nothing
// else has been done then); a test builds the start-up with an allocator
// that fails.
int taskrun_main(int argc, char** argv, const TaskrunStepTables& tables, const ProgramStart& start);

// Start-up after the command line: file table, frame, control files, what
// the command line did not give, the log-in check and the word-processor
// settings. Returns 0 to go on, or the exit code to end with.
int taskrun_startup(int argc, char** argv, const CommandWords& words);

// The word-processor kind, documents directory and document extension
// from PARM.SYS's record "*******".
void load_word_processor_settings();

// Where a LETTER or AUTO LTR step stands in its output file, kept with the
// run's progress (tasks/steps/kept_state.h), so that a run killed at any
// moment and resumed leaves the file an uninterrupted run would: the
// file's length after the last contact done, the letter count, whether a
// letter went out (the page end before the next), the letter loaded last.
// On resume the file is cut back to that length and the step goes on
// after it, its opening strings already there; a resumed step without a
// kept place adds to its file, never writing over what was printed.
#pragma once

#include <cstdint>
#include <string>

#include "tasks/step_type.h"
#include "tasks/steps/kept_state.h"
#include "tasks/records/task_list_records.h"

struct LetterResume {
    KeptSlots slots;
    std::string file_name;      // the output file as the step names it
    bool keeps = false;         // a file output of a run with a task file: the place is kept
    bool goes_on = false;       // the file goes on where the run before stopped
    int32_t letter_count = 0;   // as kept, for a run that goes on
    bool printed_one = false;
    char current[7] = {};       // AUTO LTR: the code of the letter loaded last
};

// Right before the output opens, its settings chosen: the kept place of a
// resumed step, and how the output then opens (cut back to it, added to,
// or afresh).
void find_kept_letters(LetterResume& kept, StepCall& call);

// After the step's opening strings (a run that does not go on): the place
// kept and the restart record written, so that a kill before the first
// contact is done cuts the file back to here.
void keep_letters_start(LetterResume& kept, StepCall& call);

// After a contact: the file's length with the step's counts, kept under a
// new stamp that goes into the restart record, which is written next (by
// the walk, or by the step's note on a change in flight). false when the
// output stopped or the place could not be kept.
bool keep_letters_place(LetterResume& kept, TaskRestart& restart, int32_t letter_count, bool printed_one,
                        const char* current);

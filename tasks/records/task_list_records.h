// The records of a task file (P7.DAT for contacts, CP7.DAT for companies):
// the header, the step list, the restart record and the step parameters,
// and the one builder of their keys: the 10-character list name and two
// bytes of record kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tasks/records/condition_records.h"

constexpr int kTaskStepCount = 12;
constexpr size_t kTaskHeaderSize = 146;
constexpr size_t kContactStepListBuffer = 908;
constexpr size_t kCompanyStepListBuffer = 876;
constexpr size_t kRestartSize = 200;
constexpr size_t kResumeKeySize = 101;
constexpr size_t kOutputParamsSize = 2048;
constexpr size_t kContactDosParamsSize = 94;
constexpr size_t kCompanyDosParamsSize = 256;
// The key-number byte that says: no sort file, walk the data file itself.
constexpr unsigned char kNoSortFileMarker = 254;

#pragma pack(push, 1)
struct TaskListHeader {
    uint16_t length;
    char name[10];
    char kind[2];               // two zero bytes
    char description[30];
    char selection_kind;        // 'A' all, 'F' conditions, 'S' sample, 'R' by hand
    char unused45;
    unsigned char sample[6];    // 'S': interval, start, maximum; 'F': 32-bit maximum count
    uint16_t sort_fields[10];   // field numbers; 0 ends the list
    char sort_descending[10];   // 'D' = descending
    char next_list[10];
    char unattended;            // 'Y': no questions
    StartKey start_key;         // test 0 to 8, key path '0'-'9' (or the marker 254), value
    char unused136[10];
};
static_assert(sizeof(TaskListHeader) == kTaskHeaderSize);
static_assert(offsetof(TaskListHeader, description) == 14);
static_assert(offsetof(TaskListHeader, selection_kind) == 44);
static_assert(offsetof(TaskListHeader, sample) == 46);
static_assert(offsetof(TaskListHeader, sort_fields) == 52);
static_assert(offsetof(TaskListHeader, sort_descending) == 72);
static_assert(offsetof(TaskListHeader, next_list) == 82);
static_assert(offsetof(TaskListHeader, unattended) == 92);
static_assert(offsetof(TaskListHeader, start_key) == 93);
static_assert(offsetof(TaskListHeader, start_key) + offsetof(StartKey, key_number) == 94);
static_assert(offsetof(TaskListHeader, start_key) + offsetof(StartKey, start_value) == 95);
static_assert(offsetof(TaskListHeader, unused136) == 136);
// Where the "no sort file" marker stands: in a contact list's key number,
// in the second byte of a company list's start value (which then holds its
// first character, the marker and the rest of the value).
constexpr size_t kContactNoSortFileAt = offsetof(TaskListHeader, start_key) + offsetof(StartKey, key_number);
constexpr size_t kCompanyNoSortFileAt = offsetof(TaskListHeader, start_key) + offsetof(StartKey, start_value) + 1;
static_assert(kContactNoSortFileAt == 94 && kCompanyNoSortFileAt == 96);

struct TaskStep {
    char type_name[10];
    char parameter[6];
};
static_assert(sizeof(TaskStep) == 16);

struct TaskStepList {
    uint16_t length;
    char name[10];
    char kind[2];               // "02"
    TaskStep steps[kTaskStepCount];
};
static_assert(offsetof(TaskStepList, steps) == 14);
static_assert(sizeof(TaskStepList) == 206);

// The restart record: the fixed part that the task-list files have always
// held (200 bytes), then the run's progress, which this system writes
// after it (the length word then says 264; records of 256 bytes lack the
// output stamp). A record of 200 bytes has no progress part; read into
// this struct, that part stays zero.
struct TaskRestart {
    uint16_t length;            // 200, or 264 with the progress part (256 before the output stamp)
    char name[10];
    char kind[2];               // "RS"
    char step[2];               // "01" to "13"
    char resume_key[kResumeKeySize];
    char zero[83];
    // The progress part.
    char resume_done;                    // 'Y': the record at the resume key was done; the walk resumes after it
    char in_flight_number[10];           // the record being changed (its key 0); zero bytes: none in flight
    unsigned char in_flight_digest[8];   // of its bytes before the change
    unsigned char in_flight_extra[19];   // the step's own (ACTIVITY: the key of the activity it adds)
    char chain_head[10];                 // the list the chain was started with
    unsigned char sort_digest[8];        // the sort file's entries as the steps have them; 0: none kept
    unsigned char output_stamp[8];       // names the step's output state kept at this progress; 0: none
};
constexpr size_t kRestartWithProgressSize = 256;
constexpr size_t kRestartWithStampSize = 264;
static_assert(sizeof(TaskRestart) == kRestartWithStampSize);
static_assert(offsetof(TaskRestart, step) == 14);
static_assert(offsetof(TaskRestart, resume_key) == 16);
static_assert(offsetof(TaskRestart, zero) == 117);
static_assert(offsetof(TaskRestart, resume_done) == kRestartSize);
static_assert(offsetof(TaskRestart, chain_head) == 238);
static_assert(offsetof(TaskRestart, sort_digest) == 248);
static_assert(offsetof(TaskRestart, output_stamp) == kRestartWithProgressSize);
constexpr char kResumeKeyDone = 'Y';

// A step's parameter record: key name + the step number plus 9 ("10".."21").
struct StepParameterRecord {
    uint16_t length;
    char name[10];
    char kind[2];
};
static_assert(sizeof(StepParameterRecord) == 14);

struct DosStepParams {
    uint16_t length;
    char key[12];
    char command[kCompanyDosParamsSize - 14];  // NUL-terminated; 80 bytes in contact lists
};
static_assert(offsetof(DosStepParams, command) == 14);
static_assert(sizeof(DosStepParams) == kCompanyDosParamsSize);

struct OutputStepParams {
    uint16_t length;
    char key[12];
    char activity_order;
    char output_device;         // '1'-'3' LPT, 'S' screen, 'F' file, 'E' e-mail; below '$': ask
    char printer_code[6];
    char output_file[30];
    uint16_t copies;
    char activity_formula[134];
    ConditionLine conditions[26];
    unsigned char rest[kOutputParamsSize - 188 - 26 * 28];
};
static_assert(sizeof(OutputStepParams) == kOutputParamsSize);
static_assert(offsetof(OutputStepParams, activity_order) == 14);
static_assert(offsetof(OutputStepParams, output_device) == 15);
static_assert(offsetof(OutputStepParams, printer_code) == 16);
static_assert(offsetof(OutputStepParams, output_file) == 22);
static_assert(offsetof(OutputStepParams, copies) == 52);
static_assert(offsetof(OutputStepParams, activity_formula) == 54);
static_assert(offsetof(OutputStepParams, conditions) == 188);
#pragma pack(pop)

// A key of the task file, terminated: the list name blank-padded (or cut)
// to 10 characters, then the record kind.
struct TaskFileKey {
    char text[13];
};
constexpr char kTaskSelectionKind[] = "01";
constexpr char kTaskStepsKind[] = "02";
constexpr char kTaskRestartKind[] = "RS";
// The header's key: the name alone (the two bytes after it are zero).
TaskFileKey task_header_key(const char* name);
// The selection ("01"), step list ("02") or restart record ("RS") of a list.
TaskFileKey task_record_key(const char* name, const char* kind);
// The parameter record of step n (1 to 12): "%2d" of n + 9.
TaskFileKey step_parameter_key(const char* name, int step_number);

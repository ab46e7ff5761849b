// The pieces every record-changing step walks with: opening and closing,
// the named lock and its tally, repositioning after a change, the key
// question and the progress line.
#include "tasks/steps/step_walk.h"

#include <cstdio>
#include <cstring>

#include "lib/files/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"

bool open_step_file(StepFile& file, const char* dir, const char* name, int16_t mode, const char* operation) {
    file = StepFile{};
    const char* path = dir != nullptr ? join_path(dir, name) : name;
    int handle = 0;
    int16_t st = open_file(&handle, path, mode);
    if (st != 0 && st != kAlreadyOpen) st = check_file_error(operation, handle, st);
    if (st != 0 && st != kAlreadyOpen) return false;
    file.handle = handle;
    file.owned = st == 0;
    return true;
}

void close_step_file(StepFile& file) {
    if (file.handle != 0 && file.owned) close_file(file.handle);
    file = StepFile{};
}

int16_t data_walk_key_path(const TaskListHeader& header) {
    const auto number = static_cast<unsigned char>(header.start_key.key_number);
    if (number == kNoSortFileMarker) return 0;
    return static_cast<int16_t>(number - '0');
}

bool open_step_walk(StepWalkFiles& files, const char* sort_path, int16_t sort_mode) {
    files.sort = StepFile{};
    files.key_path = 0;
    if (sort_path == nullptr || sort_path[0] == '\0') return true;
    return open_step_file(files.sort, nullptr, sort_path, sort_mode, "open p8.srt");
}

void close_step_walk(StepWalkFiles& files) {
    close_step_file(files.sort);
    close_step_file(files.data);
}

RecordKey record_key(const void* record) {
    RecordKey key{};
    std::memcpy(key.text, static_cast<const char*>(record) + 2, kRecordIdSize);
    return key;
}

void reposition_walk(const StepWalkFiles& files, const char* key, const char* start_text, const char* read_text) {
    const int walk = files.walk();
    int16_t st = check_file_error(start_text, walk, start_read(walk, files.key_path, key));
    if (st == 0) check_file_error(read_text, walk, read_forward(walk, 0, nullptr));
}

bool step_interrupted() {
    if (!key_available()) return false;
    get_key();
    const bool stop = show_message_box(kMsgStepKeyQuestion) == keys::kEsc;
    run_settings().esc_flag = stop ? 1 : 0;
    return stop;
}

void show_step_progress(const void* record) {
    const auto* r = static_cast<const char*>(record);
    char line[48];
    std::snprintf(line, sizeof line, "%10.10s %30.30s", r + 2, r + 12);
    // The record's texts are not terminated: %.Ns stops at a zero byte or N.
    write_text_at(12, 10, run_settings().data_colour, line, 0);
}

int16_t take_record_lock(int data_handle, const char* key, int* passed_over) {
    int16_t st = lock_name(data_handle, key);
    if (st == recman::kRecordLocked) {
        if (passed_over) ++*passed_over;
        return st;
    }
    return check_file_error("lock", data_handle, st);
}

void release_record_lock(int data_handle, const char* key) {
    check_file_error("unlock", data_handle, unlock_name(data_handle, key));
}

void show_passed_over(int passed_over) {
    if (passed_over <= 0) return;
    show_message_at(20, 10, run_settings().prompt_colour, kMsgPassedOver, passed_over);
    // The next step clears the row: an unattended run keeps the count in its log.
    std::fprintf(stderr, "taskrun: %s\n", get_message_text(kMsgPassedOver, passed_over));
}

bool step_may_view(const char* owner) { return can_view_record(owner, 0) != 0; }

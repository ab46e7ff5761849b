// The state of one selection into the sort file, shared by the scan that
// walks the start-key range and the tests that choose each record: its
// files, buffers, field tables, sort plan and counts.
#pragma once

#include <memory>

#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "tasks/records/condition_records.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/selection_result.h"
#include "tasks/records/task_list_records.h"

constexpr long kNoMaximum = 2147483647;

// One selection's files and buffers; everything it opened is closed and
// freed in one place, whichever way it ends.
struct SelectionRun {
    bool company = false;
    const TaskListHeader* header = nullptr;
    char* sort_path = nullptr;
    const FieldDictionary* dictionary = nullptr;
    const FieldDictionary* companies = nullptr;   // company lines of a contact selection
    int ask = 0;

    int task_handle = 0;
    int data = 0, sort = 0, activities = 0, company_file = 0;
    SortPlan plan;
    char kind = 'A';
    long maximum = kNoMaximum;
    char line_files[kConditionLines] = {};
    bool activity_lines = false;
    StartKey start{};
    int value_length = 0;
    long read = 0, selected = 0;

    // The walk in file order (sort_walk): the record manager's filter counts
    // and shows each record it reads (once, by address) and, where the
    // conditions need nothing but the record, tests them.
    bool file_order = false;
    bool filter_tests = false;
    uint32_t counted_up_to = 0;
    uint32_t examined = 0;
    // The start of the last record counted (length word, id, 30 more), for
    // its progress line when the walk ends.
    unsigned char last_read[2 + kRecordIdSize + 30] = {};
    // The filter's own copy of each record, with its field table, and the
    // progress it last wrote straight into the screen cells.
    std::unique_ptr<unsigned char[]> probe;
    FieldRef probe_table[kDictionarySlots] = {};
    size_t probe_bytes = 0;
    size_t condition_extent = 0;
    int64_t clock_shown_ms = 0;
    uint16_t* progress_cells = nullptr;     // the screen cells, for the filter
    uint16_t progress_attribute = 0;
    // Bytes of the record buffer that may hold something: the last record,
    // and the sort fields the key cleans in place.
    size_t record_bytes = 0;
    size_t sort_extent = 0;
    // The same for the activity buffer: the length of the last activity
    // read into it, and the reach of its fields (the whole buffer until
    // the fields are bound and measured).
    size_t activity_bytes = sizeof(ActivityRecord);
    size_t activity_extent = sizeof(ActivityRecord);

    std::unique_ptr<unsigned char[]> record;
    std::unique_ptr<ActivityRecord> activity;
    std::unique_ptr<TaskSelection> selection;
    std::unique_ptr<CompiledCondition> compiled;
    std::unique_ptr<unsigned char[]> company_record;
    FieldRef table[kDictionarySlots] = {};
    FieldRef company_table[kDictionarySlots] = {};

    ~SelectionRun() { close_files(); }

    // A file that was already open (the desk holds its own handles) is
    // shared by slot and stays open for its owner.
    bool borrowed[kFileSlots] = {};
    int16_t open(int* handle, const char* path, int16_t mode) {
        const int16_t st = open_file(handle, path, mode);
        if (st == kAlreadyOpen && *handle >= 0 && *handle < kFileSlots) borrowed[*handle] = true;
        return st;
    }
    void close_files() {
        for (int* h : {&data, &sort, &activities, &company_file})
            if (*h) {
                if (!borrowed[*h]) close_file(*h);
                borrowed[*h] = false;
                *h = 0;
            }
    }
    // An abandoned or failed selection: nothing of it is left behind.
    // result: what the selection came to (sort_selection.h), refused by default.
    int give_up(int result = kSelectionFailed) {
        close_files();
        delete_sort_file(sort_path);
        return result;
    }
    unsigned char* id() { return record.get() + 2; }
};

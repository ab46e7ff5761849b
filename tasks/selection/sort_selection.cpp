// Selection into the per-user sort file: one pass over the start-key range,
// each chosen contact or company (or each chosen activity on an activity
// sort) entered under its sort key, so the record manager puts them in order.
// Data files are opened read-only; the sort file is the one thing written.
#include "tasks/selection/sort_selection.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/video/text_screen.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/selection/condition_check.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/selection/hand_pick.h"
#include "tasks/selection/record_choice.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/selection_run.h"
#include "tasks/selection/sort_walk.h"
#include "tasks/selection/start_key.h"

namespace {

bool ok(int16_t status) { return status == 0 || status == kAlreadyOpen; }

uint16_t little_word(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

template <typename T>
std::unique_ptr<T> allocate() {
    return std::unique_ptr<T>(new (std::nothrow) T());
}

std::unique_ptr<unsigned char[]> allocate_record() {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[kRecordBufferSize]());
}

int read_label(const SelectionRun& s) { return s.company ? kMsgCompaniesReadLabel : kMsgContactsReadLabel; }
int selected_label(const SelectionRun& s) { return s.company ? kMsgCompaniesSelectedLabel : kMsgContactsSelectedLabel; }

// The labels go on the screen only; run unattended, the counts are told
// with their labels when the scan ends (tell_counts).
void show_progress_labels(const SelectionRun& s) {
    const int colour = run_settings().prompt_colour;
    show_label_at(12, 10, colour, kMsgSelectingLabel);
    show_label_at(14, 10, colour, read_label(s));
    show_label_at(15, 10, colour, selected_label(s));
}

// `text` (up to its first NUL, at most `width`) right-aligned in `width`
// blanks at `out`; these lines are written for every record read, so no
// printf.
char* right_aligned(char* out, const char* text, size_t width) {
    const size_t n = strnlen(text, width);
    std::memset(out, ' ', width - n);
    std::memcpy(out + width - n, text, n);
    return out + width;
}

// The progress line of a record: "%10.10s %30.30s" of its id and the 30
// characters after it (the company name of the address block).
void format_current_record(const unsigned char* record, char* line) {
    const char* rec = reinterpret_cast<const char*>(record);
    char* p = right_aligned(line, rec + kRecordNumberOffset, kRecordIdSize);
    *p++ = ' ';
    *right_aligned(p, rec + 2 + kRecordIdSize, 30) = '\0';
}

// "%5ld" of a count.
void format_count(long n, char* text, size_t size) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits - 1, n);
    *end = '\0';
    const size_t width = std::min(std::max<size_t>(5, static_cast<size_t>(end - digits)), size - 1);
    *right_aligned(text, digits, width) = '\0';
}

void show_current_record(const SelectionRun& s) {
    char line[kRecordIdSize + 1 + 30 + 1];
    format_current_record(s.record.get(), line);
    write_text_at(12, 31, run_settings().data_colour, line, 0);
}

void show_count(int row, long n) {
    char text[32];
    format_count(n, text, sizeof text);
    write_text_at(row, 31, run_settings().data_colour, text, 0);
}

void show_counts(const SelectionRun& s) {
    show_count(14, s.read);
    show_count(15, s.selected);
}

void tell_counts(const SelectionRun& s) {
    tell_label(read_label(s), std::to_string(s.read).c_str());
    tell_label(selected_label(s), std::to_string(s.selected).c_str());
}

// While the record manager filters a walk in file order, the progress goes
// straight into the screen cells (the cursor stays where it is) every 16th
// record read, the clock at most five times a second, and the keyboard is
// looked at every 16th record; the ordinary writes finish the screen when
// the walk ends. Faster than that no one could read them.
constexpr long kShowEvery = 16;
constexpr uint32_t kKeyLookEvery = 16;
constexpr int64_t kClockEveryMs = 200;

void find_progress_cells(SelectionRun& s) {
    const RunSettings& rs = run_settings();
    s.progress_cells = display_cells();
    s.progress_attribute = static_cast<uint16_t>(
        cell_attribute(rs.background_colour, rs.data_colour, (rs.data_colour & 0x80) != 0) << 8);
}

void put_progress_cells(const SelectionRun& s, int row, const char* text) {
    uint16_t* cell = s.progress_cells + row * kScreenColumns + 31;
    for (int column = 31; *text && column < kScreenColumns - 1; ++column)
        *cell++ = static_cast<uint16_t>(s.progress_attribute | static_cast<unsigned char>(*text++));
}

// The record's progress line and the count, as show_current_record and
// show_count would write them.
void show_progress_in_cells(SelectionRun& s, const unsigned char* record) {
    if (s.progress_cells == nullptr) return;
    char text[kRecordIdSize + 1 + 30 + 1];
    format_current_record(record, text);
    put_progress_cells(s, 12, text);
    format_count(s.read, text, sizeof text);
    put_progress_cells(s, 14, text);
    const int64_t now = monotonic_ms();
    if (now - s.clock_shown_ms >= kClockEveryMs) {
        s.clock_shown_ms = now;
        show_clock();
    }
}

// The ordinary writes end the walk: the last record read, the counts and
// the clock, as the walk along the start key leaves them.
void finish_progress(const SelectionRun& s) {
    if (s.read > 0) {
        char line[kRecordIdSize + 1 + 30 + 1];
        format_current_record(s.last_read, line);
        write_text_at(12, 31, run_settings().data_colour, line, 0);
    }
    show_counts(s);
    show_clock();
}

// The steps before the scan for kinds A, S and F. 0 to go on, else the
// selection's result.
int prepare_scan(SelectionRun& s) {
    RunSettings& rs = run_settings();
    s.selection = allocate<TaskSelection>();
    s.compiled = allocate<CompiledCondition>();
    if (!s.selection || !s.compiled) {
        report_message(kMsgNoMemory);
        return s.give_up();
    }
    if (!s.company) {
        const int16_t st = s.open(&s.activities, join_path(rs.activity_dir, "P4.DAT"), kModeReadOnly);
        if (!ok(st) && check_file_error("open P4.DAT", s.activities, st) != 0) return s.give_up();
    }
    show_progress_labels(s);
    std::memset(s.line_files, kLineTestsContact, sizeof s.line_files);
    if (s.kind == 'F') {
        const TaskFileKey key = task_record_key(s.header->name, kTaskSelectionKind);
        const int16_t st = read_record(s.task_handle, key.text, s.selection.get(), sizeof(TaskSelection));
        if (st != 0) {
            // Selecting everything in its place would let a DELETE step take every record.
            if (st != recman::kKeyNotFound) check_file_error("read", s.task_handle, st);
            char text[80];
            std::snprintf(text, sizeof text, "Task list %-10.10s has no selection record: its steps are not run",
                          s.header->name);
            report_text(text);
            return s.give_up();
        }
        TaskSelection& sel = *s.selection;
        if (sel.length < offsetof(TaskSelection, unused_902)) {
            char text[96];
            std::snprintf(text, sizeof text, "The selection record of task list %-10.10s is cut short (%u bytes)",
                          s.header->name, static_cast<unsigned>(sel.length));
            report_text(text);
            return s.give_up();
        }
        if (is_blank(sel.formula, static_cast<int>(kFormulaSize))) s.kind = 'A';
        std::memcpy(s.line_files, sel.line_files, sizeof s.line_files);
        if (compile_task_formula(sel.formula, *s.compiled) != 0) return s.give_up();
        if (s.kind == 'F') {
            if (refuse_empty_formula(sel.formula, kFormulaSize, *s.compiled)) return s.give_up();
            char why[128];
            if (check_formula_lines(*s.compiled, sel.lines, *s.dictionary, !s.company,
                                    s.company ? nullptr : s.companies, s.company ? nullptr : s.line_files, why,
                                    sizeof why) != 0) {
                report_text(why);
                return s.give_up();
            }
        }
        prompt_selection_date_conditions(sel.lines, *s.dictionary, s.company ? nullptr : s.companies,
                                         s.company ? nullptr : s.line_files, kSelectPromptPrefix);
        int32_t maximum;
        std::memcpy(&maximum, s.header->sample, sizeof maximum);
        if (maximum >= 1) s.maximum = maximum;
        for (const ConditionLine& line : sel.lines)
            if (is_activity_field(line.field_number)) s.activity_lines = !s.company;
    }
    s.value_length = static_cast<int>(strnlen(s.start.start_value, kStartValueSize));
    if (rs.esc_flag) return s.give_up(kSelectionNone);
    const bool company_lines = std::find(s.line_files, s.line_files + kConditionLines, kLineTestsCompany) !=
                               s.line_files + kConditionLines;
    if (!s.company && rs.company_file_in_use == 'Y' && s.kind == 'F' && company_lines && s.companies) {
        const int16_t st = s.open(&s.company_file, join_path(rs.data_dir, "P2.DAT"), kModeReadOnly);
        if (!ok(st) && check_file_error("open p2.dat", s.company_file, st) != 0) return s.give_up();
        s.company_record = allocate_record();
        if (!s.company_record) return s.give_up();
        bind_record_fields(s.company_table, *s.companies, s.company_record.get());
    }
    return 0;
}

size_t owner_offset(const SelectionRun& s) { return s.company ? kCompanyOwnerOffset : kContactOwnerOffset; }

// The filter's copy of the record and its field table; the conditions are
// tested there when they need nothing but the record.
bool prepare_probe(SelectionRun& s) {
    s.probe = allocate_record();
    if (!s.probe) return false;
    if (s.company) bind_record_fields(s.probe_table, *s.dictionary, s.probe.get());
    else bind_contact_fields(s.probe_table, *s.dictionary, s.probe.get(), s.activity.get());
    s.filter_tests = s.kind == 'F' && !s.activity_lines && !s.company_record;
    s.condition_extent = s.filter_tests ? condition_field_extent(s) : 0;
    s.probe_bytes = 0;
    find_progress_cells(s);
    return true;
}

// One record read: shown and counted.
void count_record_read(SelectionRun& s) {
    show_current_record(s);
    ++s.read;
}

// The record manager's filter of a walk in file order, over each record
// in the filter's own buffer, where the record manager rebuilds a stored
// record (a record it hands over where it lies is copied there, as the
// tests clean fields in place): the record is counted as the walk along
// the start key would count it (once, however often the record manager
// reads it), and handed over only when it may be selected, or when a key
// waits. What is handed over is tested again in full.
int take_if_selectable(void* context, uint32_t address, const void* record, uint16_t length) {
    SelectionRun& s = *static_cast<SelectionRun*>(context);
    const auto* bytes = static_cast<const unsigned char*>(record);
    const uint16_t word = length >= 2 ? static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)) : 0;
    unsigned char* probe = s.probe.get();
    // Only the record's own bytes count; the rest of the buffer is zeros
    // past probe_bytes, which covers what the record manager wrote there.
    if (bytes == probe) s.probe_bytes = std::max<size_t>(s.probe_bytes, length);
    // A damaged record goes across, where the file layer reports it.
    if (word < 2 || word > length || word > kRecordBufferSize) return recman::kFilterTake;
    if (bytes != probe) std::memcpy(probe, bytes, word);
    if (s.probe_bytes > word) std::memset(probe + word, 0, s.probe_bytes - word);
    s.probe_bytes = std::max<size_t>(word, s.condition_extent);
    const bool visible = may_view_record(reinterpret_cast<const char*>(probe) + owner_offset(s));
    if (visible && address > s.counted_up_to) {
        s.counted_up_to = address;
        std::memcpy(s.last_read, probe, sizeof s.last_read);
        if (++s.read % kShowEvery == 0) show_progress_in_cells(s, probe);
    }
    if (++s.examined % kKeyLookEvery == 0 && key_available()) return recman::kFilterTakeAndStop;
    if (!visible) return recman::kFilterPass;
    return !s.filter_tests || record_passes_conditions(s, s.probe_table) ? recman::kFilterTake
                                                                           : recman::kFilterPass;
}

// The walk over the start-key range (or over the file in its own order).
// 0 when it ran to its end (or was ended with S), kSelectionNone when the
// user broke it off with Esc.
int scan(SelectionRun& s, uint16_t interval, uint16_t sample_start) {
    const size_t owner = owner_offset(s);
    while (next_selection_record(s)) {
        if (key_available()) {
            get_key();
            const uint16_t answer = report_message(kMsgSelectionKeyQuestion);
            if (answer == keys::kEsc) {
                run_settings().esc_flag = 1;
                return s.give_up(kSelectionNone);
            }
            if ((answer & 0xFF) == 'S' || (answer & 0xFF) == 's') break;
        }
        if (!may_view_record(reinterpret_cast<const char*>(s.record.get()) + owner)) continue;
        if (!s.file_order) count_record_read(s);   // else the filter did
        int added;
        if (s.kind == 'A' || s.kind == 'F') {
            added = s.company ? add_company_if_selected(s, s.kind) : add_contact_if_selected(s, s.kind, true);
        } else if (s.kind == 'S') {
            const long since = s.read - sample_start;
            added = since >= 1 && since % interval == 0
                        ? (s.company ? add_company_if_selected(s, 'S') : add_contact_if_selected(s, 'S', false))
                        : 0;
        } else {
            break;
        }
        s.selected += added;
        if (s.selected >= s.maximum) break;
        show_counts(s);
        if (!s.file_order && s.read % 10 == 0) show_clock();
    }
    return 0;
}

int select_records(SelectionRun& s, int task_handle) {
    s.task_handle = task_handle;
    if (s.sort_path == nullptr || s.sort_path[0] == '\0') return kSelectionMade;
    const TaskListHeader& h = *s.header;
    s.kind = h.selection_kind;
    uint16_t interval = 0, sample_start = 0;
    if (s.kind == 'S') {
        interval = little_word(h.sample);
        sample_start = little_word(h.sample + 2);
        s.maximum = little_word(h.sample + 4);
        if (interval == 0) {
            report_message(kMsgSampleInterval);
            return kSelectionFailed;
        }
    }
    s.plan = plan_sort_key(h, *s.dictionary, !s.company);
    if (s.plan.key_length > kMaxSortKeyLength) {
        report_message(kMsgSortKeyTooLong, kMaxSortKeyLength);
        return kSelectionFailed;
    }
    RunSettings& rs = run_settings();
    const char* data_name = s.company ? "P2.DAT" : "P1.DAT";
    int16_t st = s.open(&s.data, join_path(rs.data_dir, data_name), kModeReadOnly);
    if (!ok(st) && check_file_error(s.company ? "open p2.dat" : "open p1.dat", s.data, st) != 0)
        return kSelectionFailed;
    bool borrowed = false;
    switch (prepare_sort_file(s.sort_path, s.plan.key_length, s.ask, &s.sort, &borrowed)) {
        case SortFileState::kKept: s.close_files(); return kSelectionMade;
        case SortFileState::kRefused: s.close_files(); return kSelectionFailed;
        case SortFileState::kReady: break;
    }
    if (borrowed && s.sort > 0 && s.sort < kFileSlots) s.borrowed[s.sort] = true;
    s.start = h.start_key;
    if (s.kind != 'R') {
        st = start_at_start_key(s.data, s.start, check_file_error);
        if (st == kStartKeyOutsideSetup) return s.give_up();
    }
    s.record = allocate_record();
    s.activity = allocate<ActivityRecord>();
    if (!s.record || !s.activity) {
        report_message(kMsgNoMemory);
        return s.give_up();
    }
    if (s.company) bind_record_fields(s.table, *s.dictionary, s.record.get());
    else bind_contact_fields(s.table, *s.dictionary, s.record.get(), s.activity.get());

    if (s.kind == 'R') {
        char id[kRecordIdSize + 1] = {};
        HandPick pick{&h, s.record.get(), s.data, s.sort, id, s.dictionary, s.table, &s.plan, s.company};
        const int result = pick_by_hand(pick);
        s.close_files();
        if (result == 1) delete_sort_file(s.sort_path);
        return result == 0 ? kSelectionMade : kSelectionNone;
    }
    if (s.kind == 'A') s.maximum = kNoMaximum;
    if (int result = prepare_scan(s)) return result;
    s.sort_extent = sort_field_extent(s);
    s.activity_extent = activity_field_extent(s);
    if (may_walk_in_file_order(s) && prepare_probe(s))
        start_file_order_walk(s, recman::StepFilter{take_if_selectable, &s, s.probe.get(), kRecordBufferSize});
    const bool file_order = s.file_order;
    const int broken_off = scan(s, interval, sample_start);
    end_file_order_walk(s);
    if (broken_off != 0) return broken_off;
    if (file_order) finish_progress(s);
    tell_counts(s);
    s.close_files();
    if (s.ask && report_message(kMsgPressAnyKey) == keys::kEsc) return kSelectionNone;
    return s.selected > 0 ? kSelectionMade : kSelectionEmpty;
}

}  // namespace

int select_contacts(int task_handle, const TaskListHeader& header, char* sort_path, const FieldDictionary& contacts,
                    const FieldDictionary* companies, int ask) {
    std::unique_ptr<SelectionRun> s = allocate<SelectionRun>();
    if (!s) {
        report_message(kMsgNoMemory);
        return kSelectionFailed;
    }
    s->header = &header;
    s->sort_path = sort_path;
    s->dictionary = &contacts;
    s->companies = companies;
    s->ask = ask;
    return select_records(*s, task_handle);
}

int select_companies(int task_handle, const TaskListHeader& header, char* sort_path,
                     const FieldDictionary& companies, int ask) {
    std::unique_ptr<SelectionRun> s = allocate<SelectionRun>();
    if (!s) {
        report_message(kMsgNoMemory);
        return kSelectionFailed;
    }
    s->company = true;
    s->header = &header;
    s->sort_path = sort_path;
    s->dictionary = &companies;
    s->ask = ask;
    return select_records(*s, task_handle);
}

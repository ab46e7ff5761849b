// Selection into the per-user sort file: one pass over the start-key range,
// each chosen contact or company (or each chosen activity on an activity
// sort) entered under its sort key, so the record manager puts them in order.
// Data files are opened read-only; the sort file is the one thing written.
#include "tasks/selection/sort_selection.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/edit/line_editor.h"
#include "lib/files/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/contact_record.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/dos_path.h"
#include "platform/recman/remove_file.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/condition_test.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/selection/hand_pick.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/start_key.h"

namespace {

constexpr long kNoMaximum = 2147483647;
constexpr int kMaxNumberPart = 64;

bool is_activity_field(int n) { return n >= kFirstActivityField && n <= kLastActivityField; }

bool is_number_type(int type) { return type == kNumeric || type == kDollar || type == kPercent; }

// The key bytes a sort field may take, by its dictionary type.
int16_t key_width(const FieldEntry& e) {
    const int length = e.length;
    const int decimals = e.decimals;
    if (is_number_type(e.type)) return static_cast<int16_t>(length + (length - 1) / 3 + decimals + (decimals ? 1 : 0) + 1);
    if (e.type == kDate) return 8;
    if (e.type == kPhone) return 20;
    if (e.type == kTime) return 4;
    return static_cast<int16_t>(length);
}

bool ok(int16_t status) { return status == 0 || status == kAlreadyOpen; }

uint16_t little_word(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// One selection's files and buffers; everything it opened is closed and
// freed in one place, whichever way it ends.
struct Selection {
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

    std::unique_ptr<unsigned char[]> record;
    std::unique_ptr<ActivityRecord> activity;
    std::unique_ptr<TaskSelection> selection;
    std::unique_ptr<CompiledCondition> compiled;
    std::unique_ptr<unsigned char[]> company_record;
    FieldRef table[kDictionarySlots] = {};
    FieldRef company_table[kDictionarySlots] = {};

    ~Selection() { close_files(); }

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
    int give_up() {
        close_files();
        delete_sort_file(sort_path);
        return 1;
    }
    unsigned char* id() { return record.get() + 2; }
};

template <typename T>
std::unique_ptr<T> allocate() {
    return std::unique_ptr<T>(new (std::nothrow) T());
}

std::unique_ptr<unsigned char[]> allocate_record() {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[kRecordBufferSize]());
}

int16_t add_entry(Selection& s, const ActivityRecord* activity) {
    unsigned char key[kMaxSortKeyLength + 1];
    build_sort_key(s.plan, *s.dictionary, s.table, activity, key);
    const int16_t st = add_sort_entry(s.data, s.sort, key);
    return st == 0 ? st : check_file_error("swrite", s.sort, st);
}

// The contact's id as a start key for its activities.
void activity_start_key(Selection& s, char* out) {
    std::memcpy(out, s.id(), kRecordIdSize);
    out[kRecordIdSize] = '\0';
}

// The next activity of the contact in the record buffer; false at the end.
bool next_activity(Selection& s, const char* operation) {
    const int16_t st = read_forward(s.activities, 0, s.activity.get(), sizeof(ActivityRecord));
    if (st != 0) {
        if (st != recman::kEndOfFile) check_file_error(operation, s.activities, st);
        return false;
    }
    return std::memcmp(s.activity->record_number, s.id(), kRecordIdSize) == 0;
}

bool start_activities(Selection& s) {
    char id[kRecordIdSize + 1];
    activity_start_key(s, id);
    const int16_t st = start_read(s.activities, 0, id);
    return st == 0 || st == recman::kKeyNotFound || check_file_error("start", s.activities, st) == 0;
}

// One entry for every activity of the contact; a contact without any gets none.
int add_activity_entries(Selection& s) {
    if (!start_activities(s)) return 0;
    int added = 0;
    for (;;) {
        std::memset(s.activity.get(), 0, sizeof(ActivityRecord));
        if (!next_activity(s, "read forward")) break;
        if (add_entry(s, s.activity.get()) == 0) ++added;
    }
    return added;
}

void read_company_of_contact(Selection& s) {
    std::memset(s.company_record.get(), 0, kRecordBufferSize);
    const auto* contact = reinterpret_cast<const ContactRecord*>(s.record.get());
    if (is_blank(contact->company_number, kRecordIdSize)) return;
    char number[kRecordIdSize + 1];
    std::snprintf(number, sizeof number, "%10.10s", contact->company_number);
    const int16_t st = read_record(s.company_file, number, s.company_record.get(), kRecordBufferSize);
    if (st != 0) {
        if (st != recman::kKeyNotFound) check_file_error("read", s.company_file, st);
        std::memset(s.company_record.get(), 0, kRecordBufferSize);
    }
}

// The lines on the record's own fields (above 20), then the formula.
bool formula_holds(Selection& s, int16_t results[kConditionLines]) {
    TaskSelection& sel = *s.selection;
    const bool with_company = s.company_record != nullptr;
    for (int i = 0; i < kConditionLines; ++i)
        if (sel.lines[i].field_number > kLastActivityField)
            results[i] = static_cast<int16_t>(test_condition_line(
                i, sel.lines[i], *s.dictionary, s.table, with_company ? s.companies : nullptr,
                with_company ? s.company_table : nullptr, with_company ? s.line_files : nullptr));
    return evaluate_condition_formula(*s.compiled, results);
}

// With activity lines a contact is taken at the first activity for which
// the formula holds (on an activity sort: at every such activity), and
// once more after its activities when it holds with no activity at all.
int add_contact_if_selected(Selection& s, char kind, bool with_company) {
    if (with_company && s.company_record) read_company_of_contact(s);
    const bool activity_lines = s.activity_lines && start_activities(s);
    int added = 0;
    for (bool last = false; !last;) {
        int16_t results[kConditionLines] = {};
        std::memset(s.activity.get(), 0, sizeof(ActivityRecord));
        if (activity_lines) {
            if (!next_activity(s, "read forward contact")) {
                last = true;
                std::memset(s.activity.get(), 0, sizeof(ActivityRecord));
            } else {
                test_activity_lines(results, *s.activity, s.selection->lines, *s.dictionary, s.table);
            }
        }
        const bool passes = kind != 'F' || formula_holds(s, results);
        if (passes) {
            if (activity_lines) {
                if (add_entry(s, s.plan.by_activity ? s.activity.get() : nullptr) == 0) ++added;
                if (!s.plan.by_activity) last = true;
            } else {
                if (s.plan.by_activity) added += add_activity_entries(s);
                else if (add_entry(s, nullptr) == 0) ++added;
                last = true;
            }
        } else if (!activity_lines) {
            last = true;
        }
    }
    return added > 0 ? 1 : 0;
}

int add_company_if_selected(Selection& s, char kind) {
    int16_t results[kConditionLines] = {};
    if (kind == 'F' && !formula_holds(s, results)) return 0;
    return add_entry(s, nullptr) == 0 ? 1 : 0;
}

void show_progress_labels(const Selection& s) {
    const int colour = run_settings().prompt_colour;
    show_message_at(12, 10, colour, kMsgSelectingLabel);
    show_message_at(14, 10, colour, s.company ? kMsgCompaniesReadLabel : kMsgContactsReadLabel);
    show_message_at(15, 10, colour, s.company ? kMsgCompaniesSelectedLabel : kMsgContactsSelectedLabel);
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

void show_current_record(const Selection& s) {
    const char* rec = reinterpret_cast<const char*>(s.record.get());
    char line[kRecordIdSize + 1 + 30 + 1];
    char* p = right_aligned(line, rec + 2, kRecordIdSize);
    *p++ = ' ';
    *right_aligned(p, rec + 2 + kRecordIdSize, 30) = '\0';
    write_text_at(12, 31, run_settings().data_colour, line, 0);
}

void show_count(int row, long n) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits - 1, n);
    *end = '\0';
    char text[sizeof digits + 5];
    *right_aligned(text, digits, std::max<size_t>(5, static_cast<size_t>(end - digits))) = '\0';
    write_text_at(row, 31, run_settings().data_colour, text, 0);
}

void show_counts(const Selection& s) {
    show_count(14, s.read);
    show_count(15, s.selected);
}

enum class SortFile { kReady, kKept, kRefused };

// A fresh sort file, or the old one kept when the user says so.
SortFile prepare_sort_file(Selection& s) {
    int old = 0;
    int16_t mode = kModeAccelerated;
    const int16_t found = open_file(&old, s.sort_path, kModeReadOnly);
    if (ok(found)) {
        char answer = 'N';
        if (s.ask) answer = static_cast<char>(std::toupper(report_message(kMsgKeepSortFile) & 0xFF));
        if (found == 0) close_file(old);
        if (answer == 'Y') return SortFile::kKept;
        mode = kModeNormal;
    }
    if (!delete_sort_file(s.sort_path)) {
        report_message(kMsgSortFileStuck);
        return SortFile::kRefused;
    }
    int16_t st = create_file(s.sort_path, static_cast<uint16_t>(s.plan.key_length), 0, 0);
    if (st != 0 && check_file_error("create P8.SRT", 0, st) != 0) return SortFile::kRefused;
    st = s.open(&s.sort, s.sort_path, mode);
    if (!ok(st) && check_file_error("open P8.SRT", s.sort, st) != 0) return SortFile::kRefused;
    return SortFile::kReady;
}

// The steps before the scan for kinds A, S and F. 0 to go on, else the
// selection's result.
int prepare_scan(Selection& s) {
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
        if (is_blank(sel.formula, static_cast<int>(kFormulaSize))) s.kind = 'A';
        std::memcpy(s.line_files, sel.line_files, sizeof s.line_files);
        if (compile_task_formula(sel.formula, *s.compiled) != 0) return s.give_up();
        prompt_selection_date_conditions(sel.lines, *s.dictionary, s.company ? nullptr : s.companies,
                                         s.company ? nullptr : s.line_files, kSelectPromptPrefix);
        int32_t maximum;
        std::memcpy(&maximum, s.header->sample, sizeof maximum);
        if (maximum >= 1) s.maximum = maximum;
        for (const ConditionLine& line : sel.lines)
            if (is_activity_field(line.field_number)) s.activity_lines = !s.company;
    }
    s.value_length = static_cast<int>(strnlen(s.start.start_value, kStartValueSize));
    if (rs.esc_flag) return s.give_up();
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

// The walk over the start-key range. 0 when it ran to its end (or was
// ended with S), 1 when the user broke it off with Esc.
int scan(Selection& s, uint16_t interval, uint16_t sample_start) {
    const size_t owner = s.company ? kCompanyOwnerOffset : kContactOwnerOffset;
    while (next_in_start_range(s.data, s.record.get(), s.start, s.value_length, s.start.start_value,
                               check_file_error, kRecordBufferSize)) {
        if (key_available()) {
            get_key();
            const uint16_t answer = report_message(kMsgSelectionKeyQuestion);
            if (answer == keys::kEsc) {
                run_settings().esc_flag = 1;
                return s.give_up();
            }
            if ((answer & 0xFF) == 'S' || (answer & 0xFF) == 's') break;
        }
        if (!may_view_record(reinterpret_cast<const char*>(s.record.get()) + owner)) continue;
        show_current_record(s);
        ++s.read;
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
        if (s.read % 10 == 0) show_clock();
    }
    return 0;
}

int select_records(Selection& s, int task_handle) {
    s.task_handle = task_handle;
    if (s.sort_path == nullptr || s.sort_path[0] == '\0') return 0;
    const TaskListHeader& h = *s.header;
    s.kind = h.selection_kind;
    uint16_t interval = 0, sample_start = 0;
    if (s.kind == 'S') {
        interval = little_word(h.sample);
        sample_start = little_word(h.sample + 2);
        s.maximum = little_word(h.sample + 4);
        if (interval == 0) {
            report_message(kMsgSampleInterval);
            return 1;
        }
    }
    s.plan = plan_sort_key(h, *s.dictionary, !s.company);
    if (s.plan.key_length > kMaxSortKeyLength) {
        report_message(kMsgSortKeyTooLong, kMaxSortKeyLength);
        return 1;
    }
    RunSettings& rs = run_settings();
    const char* data_name = s.company ? "P2.DAT" : "P1.DAT";
    int16_t st = s.open(&s.data, join_path(rs.data_dir, data_name), kModeReadOnly);
    if (!ok(st) && check_file_error(s.company ? "open p2.dat" : "open p1.dat", s.data, st) != 0) return 1;
    switch (prepare_sort_file(s)) {
        case SortFile::kKept: s.close_files(); return 0;
        case SortFile::kRefused: s.close_files(); return 1;
        case SortFile::kReady: break;
    }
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
        return result;
    }
    if (s.kind == 'A') s.maximum = kNoMaximum;
    if (int result = prepare_scan(s)) return result;
    if (scan(s, interval, sample_start) != 0) return 1;
    s.close_files();
    if (s.ask && report_message(kMsgSelectionDone) == keys::kEsc) return 1;
    return s.selected > 0 ? 0 : 1;
}

}  // namespace

SortPlan plan_sort_key(const TaskListHeader& header, const FieldDictionary& dictionary, bool contacts) {
    SortPlan plan;
    int key_length = kSortIdLength;
    for (int i = 0; i < kSortFields && header.sort_fields[i] != 0; ++i) {
        const int16_t f = static_cast<int16_t>(header.sort_fields[i]);
        const int n = plan.count++;
        plan.fields[n] = f;
        plan.descending[n] = header.sort_descending[i] == 'D';
        const FieldEntry* entry = dictionary.field(f);
        if (entry == nullptr || (!contacts && is_activity_field(f))) continue;
        plan.widths[n] = key_width(*entry);
        if (f == kRecordIdField) plan.id_sorted = true;   // takes the id's own room
        else key_length += plan.widths[n];
        if (is_activity_field(f)) plan.by_activity = true;
    }
    if (plan.by_activity) key_length += kActivitySortPart;
    plan.key_length = key_length;
    return plan;
}

int format_sort_number(double value, int length, int decimals, char* out, size_t out_size) {
    length = std::max(length, 1);
    decimals = std::max(decimals, 0);
    const int width = length + decimals + 1 + (decimals > 0 ? 1 : 0);
    const double shifted = value + (std::pow(10.0, length - 1) - 1);
    const int n = std::snprintf(out, out_size, "%0*.*lf", width, decimals, shifted);
    return std::clamp(n, 0, static_cast<int>(out_size) - 1);
}

void build_sort_key(const SortPlan& plan, const FieldDictionary& dictionary, FieldRef* table,
                    const ActivityRecord* activity, unsigned char* key) {
    std::memset(key, 0, static_cast<size_t>(plan.key_length) + 1);
    // The id and the activity part always keep their room at the end.
    const int tail = (plan.id_sorted ? 0 : kSortIdLength) + (plan.by_activity ? kActivitySortPart : 0);
    const int room = std::max(plan.key_length - tail, 0);
    int at = 0;
    for (int i = 0; i < plan.count; ++i) {
        // A field number the dictionary does not have never reaches the table.
        const FieldEntry* entry = dictionary.field(plan.fields[i]);
        if (entry == nullptr || plan.widths[i] == 0) continue;
        unsigned char* value = table[plan.fields[i]].value;
        if (value == nullptr) continue;
        char part[kMaxNumberPart];
        int n;
        if (is_number_type(entry->type)) {
            double v;
            std::memcpy(&v, value, sizeof v);
            n = format_sort_number(v, entry->length, entry->decimals, part, sizeof part);
        } else if (entry->type == kDate) {
            for (size_t j = 0; j < kDateSize; ++j)
                if (!std::isdigit(value[j])) value[j] = '0';
            n = static_cast<int>(kDateSize);
            std::memcpy(part, value, kDateSize);
        } else {
            for (int j = 0; j < table[plan.fields[i]].width; ++j)
                if (!std::isalnum(value[j]) && !std::ispunct(value[j]) && value[j] != ' ') value[j] = ' ';
            n = std::min<int>(entry->length, static_cast<int>(sizeof part));
            std::memcpy(part, value, static_cast<size_t>(n));
        }
        n = std::min({n, static_cast<int>(plan.widths[i]), room - at});
        for (int j = 0; j < n; ++j) {
            auto c = static_cast<unsigned char>(part[j]);
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
            key[at++] = plan.descending[i] ? static_cast<unsigned char>(~c) : c;
        }
    }
    // No sort part may hold a zero byte.
    for (int j = 0; j < at; ++j)
        if (key[j] != 0xFF) ++key[j];
    if (!plan.id_sorted && table[kRecordIdField].value != nullptr) {
        std::memcpy(key + at, table[kRecordIdField].value, kSortIdLength);
        at += kSortIdLength;
    }
    if (plan.by_activity && activity != nullptr) {
        std::memcpy(key + at, activity->activity_date, sizeof activity->activity_date);
        key[at + sizeof activity->activity_date] = static_cast<unsigned char>(activity->sequence + 1);
    }
}

void bind_record_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record) {
    bind_stored_fields(table, dictionary, record);
}

void bind_contact_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record,
                         ActivityRecord* activity) {
    bind_stored_fields(table, dictionary, record);
    // Offsets, not member references: the record is packed.
    unsigned char* base = reinterpret_cast<unsigned char*>(activity);
    table[12] = {base + offsetof(ActivityRecord, activity_date), 8};
    table[13] = {base + offsetof(ActivityRecord, activity_code), 3};
    table[14] = {base + offsetof(ActivityRecord, follow_up_date), 8};
    table[15] = {base + offsetof(ActivityRecord, follow_up_code), 3};
    table[16] = {base + offsetof(ActivityRecord, amount), 8};
    table[17] = {base + offsetof(ActivityRecord, notes), 24};
    table[18] = {base + offsetof(ActivityRecord, account_rep), 3};
    table[19] = {base + offsetof(ActivityRecord, completed_on), 8};
    table[20] = {base + offsetof(ActivityRecord, completed_by), 3};
}

void build_sort_file_path(char* out) {
    const RunSettings& rs = run_settings();
    char name[sizeof rs.user_code + sizeof kSortFileSuffix] = {};
    std::memcpy(name, rs.user_code, strnlen(rs.user_code, sizeof rs.user_code));
    trim_right(name);
    std::strcat(name, kSortFileSuffix);
    std::snprintf(out, kPathSize + 1, "%s", join_path(rs.definitions_dir, name));
}

bool delete_sort_file(const char* path) {
    if (path == nullptr || path[0] == '\0') return true;
    const std::string real = dos::to_linux_path(path);
    recman::remove_file(real);
    return access(real.c_str(), F_OK) != 0;
}

int select_contacts(int task_handle, const TaskListHeader& header, char* sort_path, const FieldDictionary& contacts,
                    const FieldDictionary* companies, int ask) {
    std::unique_ptr<Selection> s = allocate<Selection>();
    if (!s) {
        report_message(kMsgNoMemory);
        return 1;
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
    std::unique_ptr<Selection> s = allocate<Selection>();
    if (!s) {
        report_message(kMsgNoMemory);
        return 1;
    }
    s->company = true;
    s->header = &header;
    s->sort_path = sort_path;
    s->dictionary = &companies;
    s->ask = ask;
    return select_records(*s, task_handle);
}

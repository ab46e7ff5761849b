// The tests of one record of a selection: the lines on the record's own
// fields, its company's and its activities', then the formula; with
// activity lines a contact is taken at the first activity for which the
// formula holds, on an activity sort at every such activity.
#include "tasks/selection/record_choice.h"

#include <cstdio>
#include <cstring>

#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/records/contact_record.h"
#include "lib/screen/text_helpers.h"
#include "platform/recman/recman.h"
#include "tasks/selection/condition_evaluation.h"
#include "tasks/selection/sort_walk.h"

namespace {

int16_t add_entry(SelectionRun& s, const ActivityRecord* activity) {
    unsigned char key[kMaxSortKeyLength + 1];
    build_sort_key(s.plan, *s.dictionary, s.table, activity, key);
    const int16_t st = add_sort_entry(s.data, s.sort, key);
    // In file order a record another station deleted and wrote again comes
    // by a second time under its old key: it has its entry already.
    if (st == recman::kDuplicateKey && s.file_order) return st;
    return st == 0 ? st : check_file_error("swrite", s.sort, st);
}

// The contact's id as a start key for its activities.
void activity_start_key(SelectionRun& s, char* out) {
    std::memcpy(out, s.id(), kRecordIdSize);
    out[kRecordIdSize] = '\0';
}

// The next activity of the contact in the record buffer; false at the end.
bool next_activity(SelectionRun& s, const char* operation) {
    const int16_t st = read_forward(s.activities, 0, s.activity.get(), sizeof(ActivityRecord));
    if (st == 0) s.activity_bytes = s.activity->length;
    if (st != 0) {
        if (st != recman::kEndOfFile) check_file_error(operation, s.activities, st);
        return false;
    }
    return std::memcmp(s.activity->record_number, s.id(), kRecordIdSize) == 0;
}

bool start_activities(SelectionRun& s) {
    char id[kRecordIdSize + 1];
    activity_start_key(s, id);
    const int16_t st = start_read(s.activities, 0, id);
    return st == 0 || st == recman::kKeyNotFound || check_file_error("start", s.activities, st) == 0;
}

// One entry for every activity of the contact; a contact without any gets none.
int add_activity_entries(SelectionRun& s) {
    if (!start_activities(s)) return 0;
    int added = 0;
    for (;;) {
        clear_activity(s);
        if (!next_activity(s, "read forward")) break;
        if (add_entry(s, s.activity.get()) == 0) ++added;
    }
    return added;
}

void read_company_of_contact(SelectionRun& s) {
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
bool formula_holds(SelectionRun& s, int16_t results[kConditionLines]) {
    TaskSelection& sel = *s.selection;
    const bool with_company = s.company_record != nullptr;
    for (int i = 0; i < kConditionLines; ++i)
        if (sel.lines[i].field_number > kLastActivityField)
            results[i] = static_cast<int16_t>(test_condition_line(
                i, sel.lines[i], *s.dictionary, s.table, with_company ? s.companies : nullptr,
                with_company ? s.company_table : nullptr, with_company ? s.line_files : nullptr));
    return evaluate_condition_formula(*s.compiled, results);
}

}  // namespace

namespace {

struct RecordLines {
    SelectionRun& s;
    FieldRef* table;
};

bool record_line_holds(void* context, int i) {
    auto& r = *static_cast<RecordLines*>(context);
    ConditionLine& line = r.s.selection->lines[i];
    return line.field_number > kLastActivityField &&
           test_condition_line(i, line, *r.s.dictionary, r.table, nullptr, nullptr, nullptr) != 0;
}

}  // namespace

bool record_passes_conditions(SelectionRun& s, FieldRef* table) {
    RecordLines lines{s, table};
    return evaluate_condition_formula(*s.compiled, record_line_holds, &lines);
}

// With activity lines a contact is taken at the first activity for which
// the formula holds (on an activity sort: at every such activity), and
// once more after its activities when it holds with no activity at all.
int add_contact_if_selected(SelectionRun& s, char kind, bool with_company) {
    if (with_company && s.company_record) read_company_of_contact(s);
    const bool activity_lines = s.activity_lines && start_activities(s);
    int added = 0;
    for (bool last = false; !last;) {
        int16_t results[kConditionLines] = {};
        clear_activity(s);
        if (activity_lines) {
            if (!next_activity(s, "read forward contact")) {
                last = true;
                clear_activity(s);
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

int add_company_if_selected(SelectionRun& s, char kind) {
    int16_t results[kConditionLines] = {};
    if (kind == 'F' && !formula_holds(s, results)) return 0;
    return add_entry(s, nullptr) == 0 ? 1 : 0;
}

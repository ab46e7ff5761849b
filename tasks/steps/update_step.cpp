// The UPDATE step over contacts (P1.DAT) and companies (P2.DAT): one walk
// for both kinds, the field actions, the salutation rule and the date shift.
// Add and subtract are taken on the 8-byte real fields, dates, and integer
// and tiny-integer fields at their own width within their range.
#include "tasks/steps/update_step.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/dates/relative_dates.h"
#include "lib/dates/value_editors.h"
#include "lib/dictionary/field_types.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/recman/recman.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/start_key.h"
#include "tasks/step_dispatcher.h"
#include "tasks/steps/step_walk.h"

namespace {

constexpr size_t kSalutationSize = sizeof(ContactRecord::salutation);
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

struct UpdateKind {
    ListSide side;
    int first_clear_row;
    int progress_message;
    size_t changed_date_offset;
};

constexpr UpdateKind kContacts{.side = ListSide::kContacts,
                               .first_clear_row = 9,
                               .progress_message = kMsgUpdatingContacts,
                               .changed_date_offset = offsetof(ContactRecord, changed_date)};
constexpr UpdateKind kCompanies{.side = ListSide::kCompanies,
                                .first_clear_row = 10,
                                .progress_message = kMsgUpdatingCompanies,
                                .changed_date_offset = offsetof(CompanyRecord, changed_date)};

bool arithmetic_type(int type) { return type == kNumeric || type == kDollar || type == kPercent; }
bool integer_type(int type) { return type == kInteger || type == kTinyInteger; }

// An integer field's value at its own width: 16 bits signed, or a byte.
long stored_integer(int type, const unsigned char* at) {
    if (type == kTinyInteger) return at[0];
    int16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void store_integer(int type, unsigned char* at, long value) {
    if (type == kTinyInteger) {
        at[0] = static_cast<unsigned char>(value);
        return;
    }
    const auto v = static_cast<int16_t>(value);
    std::memcpy(at, &v, sizeof v);
}

// The value of field n in the parameter record's image, or nullptr when
// the field would reach past it.
unsigned char* image_value(UpdateStepParams& p, const FieldEntry& e, size_t width) {
    const size_t at = 2u + e.offset;
    if (at + width > sizeof p.image) return nullptr;
    return p.image + at;
}

std::string field_name(const FieldEntry& e) { return std::string(field_text(e.name, sizeof e.name)); }

// Resolves the dates to set and refuses '+' and '-' on fields that hold
// no real or date. kDone to go on, else the step's outcome.
StepOutcome prepare_actions(UpdateStepParams& p, const FieldDictionary& dict, FieldRef* table) {
    RunSettings& rs = run_settings();
    for (int n = kFirstStoredField; n < dict.field_count && n < kDictionarySlots; ++n) {
        const char action = update_action(p, n);
        const FieldEntry& e = dict.entries[n];
        if ((action == '+' || action == '-') && !arithmetic_type(e.type) && !integer_type(e.type) &&
            e.type != kDate) {
            show_message_box(kMsgUpdateNotArithmetic, field_name(e).c_str());
            return StepOutcome::kFailed;
        }
        if (action != 'Y' || e.type != kDate) continue;
        unsigned char* value = image_value(p, e, kDateSize);
        if (value == nullptr || table[n].value == nullptr) continue;
        char prompt[48];
        std::snprintf(prompt, sizeof prompt, "Update the %-15.15s field with", field_name(e).c_str());
        resolve_date_value(reinterpret_cast<char*>(value), prompt);
        if (rs.esc_flag) return StepOutcome::kInterrupted;
    }
    return StepOutcome::kDone;
}

// The changes to the record the table is bound to. Returns 0, or the
// number of an integer field whose sum would leave the field's range (the
// record is then partly changed: the caller puts it back).
int apply_actions(UpdateStepParams& p, const FieldDictionary& dict, FieldRef* table) {
    for (int n = kFirstStoredField; n < dict.field_count && n < kDictionarySlots; ++n) {
        const char action = update_action(p, n);
        if (action != 'Y' && action != '+' && action != '-') continue;
        const FieldEntry& e = dict.entries[n];
        unsigned char* field = table[n].value;
        if (field == nullptr) continue;
        if (action == 'Y') {
            const auto width = static_cast<size_t>(std::max<int16_t>(table[n].width, 0));
            if (const unsigned char* v = image_value(p, e, width)) std::memcpy(field, v, width);
            continue;
        }
        const int sign = action == '+' ? 1 : -1;
        if (e.type == kDate) {
            if (const unsigned char* v = image_value(p, e, kDateSize))
                shift_date_by_offsets(sign, reinterpret_cast<char*>(field), reinterpret_cast<const char*>(v));
            continue;
        }
        if (integer_type(e.type)) {
            // The amount stands in the image at the field's own width.
            const size_t width = field_value_size(e.type, e.length);
            const unsigned char* v = image_value(p, e, width);
            if (v == nullptr) continue;
            const long sum = stored_integer(e.type, field) + sign * stored_integer(e.type, v);
            double lowest = 0, highest = 0;
            integer_type_range(e.type, &lowest, &highest);
            if (sum < lowest || sum > highest) return n;
            store_integer(e.type, field, sum);
            continue;
        }
        const unsigned char* v = image_value(p, e, sizeof(double));
        if (v == nullptr) continue;
        double amount = 0, current = 0;
        std::memcpy(&amount, v, sizeof amount);
        std::memcpy(&current, field, sizeof current);
        current += sign * amount;
        std::memcpy(field, &current, sizeof current);
    }
    return 0;
}

// One record, under its lock: the changes, the salutation, the change
// date, the write. A write refused for a lock leaves the record as it was.
RecordWork update_record(const UpdateKind& kind, WalkedRecord& r, UpdateStepParams& p, const FieldDictionary& dict,
                         FieldRef* table, const char* today, bool sets_changed_date, bool* refused_once) {
    // A resumed run's record in flight that is no longer as it was has its change.
    if (changed_since_in_flight(r, kRecordBufferSize)) return RecordWork::kLeft;
    unsigned char* record = r.record;
    char old_names[kNamesSize];
    std::memcpy(old_names, record + kNamesOffset, kNamesSize);
    std::unique_ptr<unsigned char[]> as_it_was(new (std::nothrow) unsigned char[kRecordBufferSize]);
    if (!as_it_was) return RecordWork::kLeft;
    std::memcpy(as_it_was.get(), record, kRecordBufferSize);
    if (const int out_of_range = apply_actions(p, dict, table)) {
        // A sum beyond its field's range: nothing of this record changes.
        std::memcpy(record, as_it_was.get(), kRecordBufferSize);
        if (!*refused_once) report_message(kMsgUpdateNotArithmetic, field_name(dict.entries[out_of_range]).c_str());
        *refused_once = true;
        return RecordWork::kLeft;
    }
    if (kind.side == ListSide::kContacts)
        rebuild_salutation(*reinterpret_cast<ContactRecord*>(record), run_settings().formal_salutations, old_names);
    if (!sets_changed_date) std::memcpy(record + kind.changed_date_offset, today, kDateSize);
    const int data = r.files.data.handle;
    if (!record_change_made(write_record(data, r.number, record, kRecordBufferSize), "write", data, r.passed_over)) {
        std::memcpy(record, as_it_was.get(), kRecordBufferSize);
        return RecordWork::kLeft;
    }
    show_step_progress(record);
    return RecordWork::kChanged;
}

// The walk of UPDATE: from the resume key, the key question after each
// record, the walk put back after it in a sort file.
StepWalkForm update_walk(ListSide side) {
    return StepWalkForm{
        .side = side,
        .key_question = kMsgStepKeyQuestion,
        .writes = WalkWrites::kUnderLock,
        .reposition_start = "start sort",
        .reposition_read = "read forward sort",
    };
}

StepOutcome update_selected(const UpdateKind& kind, StepCall& call, const FieldDictionary* dictionary) {
    RunSettings& rs = run_settings();
    if (dictionary == nullptr) return StepOutcome::kDone;
    const FieldDictionary& dict = *dictionary;
    clear_area(kind.first_clear_row, 1, 20, 78);
    std::unique_ptr<UpdateStepParams> params(new (std::nothrow) UpdateStepParams());
    if (!params) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    if (read_step_parameters(call, params.get(), sizeof(UpdateStepParams)) != 0) {
        show_message_box(kMsgUpdateParamsMissing);
        return StepOutcome::kFailed;
    }
    std::unique_ptr<unsigned char[]> record(new (std::nothrow) unsigned char[kRecordBufferSize]());
    if (!record) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    FieldRef table[kDictionarySlots] = {};
    bind_record_fields(table, dict, record.get());
    rs.esc_flag = 0;
    if (StepOutcome refused = prepare_actions(*params, dict, table); refused != StepOutcome::kDone) return refused;
    const bool sets_changed_date = update_action(*params, kFieldChangedDate) == 'Y' &&
                                   dict.field_count > kFieldChangedDate;

    show_message_at(10, 10, rs.prompt_colour, kind.progress_message);
    show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    char today[9];
    today_text(today);
    bool refused_once = false;
    return walk_selection(
        call, update_walk(kind.side),
        [&](WalkedRecord& r) {
            return update_record(kind, r, *params, dict, table, today, sets_changed_date, &refused_once);
        },
        record.get(), kRecordBufferSize);
}

bool names_equal_ignoring_case(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n) == 0; }

void put_formal(ContactRecord& c, char* out) {
    std::string s(field_text(c.prefix, sizeof c.prefix));
    if (!s.empty()) s += ' ';
    s.append(c.last_name, sizeof c.last_name);
    put_text(out, kSalutationSize, s);
}

}  // namespace

StepOutcome update_selected_contacts(StepCall& call) {
    return update_selected(kContacts, call, call.context->contacts);
}

StepOutcome update_selected_companies(StepCall& call) {
    return update_selected(kCompanies, call, call.context->companies);
}

int rebuild_salutation(ContactRecord& c, bool formal, const char* old_names) {
    const char* now = reinterpret_cast<const char*>(&c) + kNamesOffset;
    if (!field_is_blank(c.salutation, kSalutationSize) && names_equal_ignoring_case(now, old_names, kNamesSize))
        return 0;
    const size_t given_at = offsetof(ContactRecord, first_name) - kNamesOffset;
    char salutation[kSalutationSize];
    if (field_is_blank(now + given_at, kNamesSize - given_at)) {
        put_text(salutation, kSalutationSize, "Sir/Madam");
    } else if (formal) {
        const size_t last_at = offsetof(ContactRecord, last_name) - kNamesOffset;
        if (std::memcmp(c.prefix, old_names, sizeof c.prefix) == 0 &&
            std::memcmp(c.last_name, old_names + last_at, sizeof c.last_name) == 0)
            return 0;
        put_formal(c, salutation);
    } else {
        if (std::memcmp(c.first_name, old_names + given_at, sizeof c.first_name) == 0) return 0;
        if (field_is_blank(c.first_name, sizeof c.first_name)) put_formal(c, salutation);
        else put_text(salutation, kSalutationSize, std::string_view(c.first_name, sizeof c.first_name));
    }
    std::memcpy(c.salutation, salutation, kSalutationSize);
    return 1;
}

void shift_date_by_offsets(int sign, char* date, const char* offsets) {
    if (field_is_blank(date, kDateSize)) return;
    const int days_offset = sign * read_signed_part(offsets + 6, 2);
    int year = read_signed_part(date, 4) + sign * read_signed_part(offsets, 4);
    int month = read_signed_part(date + 4, 2) + sign * read_signed_part(offsets + 4, 2);
    int day = read_signed_part(date + 6, 2) + days_offset;
    while (month > 12) month -= 12, ++year;
    while (month < 1) month += 12, --year;
    // The weekend move follows the offset, as for every relative date.
    const int direction = days_offset < 0 ? -1 : 1;
    for (;;) {
        if (year < kFirstYear || year > kLastYear) return;   // no date to store: left as it was
        if (day < 1) {
            if (--month < 1) month = 12, --year;
            if (year < kFirstYear) return;
            day += month_length(year, month);
            continue;
        }
        if (day > month_length(year, month)) {
            day -= month_length(year, month);
            if (++month > 12) month = 1, ++year;
            continue;
        }
        const int w = day_of_week(year, month, day);
        if (w != 0 && w != 6) break;
        day += direction;
    }
    put_date(date, year, month, day);
}

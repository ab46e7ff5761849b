// Building sort keys: the room each sort field takes by its type, numbers
// shifted so that they sort in numeric order, dates and texts cleaned,
// parts upper-cased, complemented when descending and raised so that no
// byte is zero, then the record id and the activity part.
#include "tasks/selection/sort_key.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib/dates/calendar.h"

namespace {

// Texts pass through this buffer too, so at most 64 bytes of one reach the key.
constexpr int kMaxNumberPart = 64;

bool is_number_type(int type) { return type == kNumeric || type == kDollar || type == kPercent; }

// The key bytes a sort field may take, by its dictionary type.
int16_t key_width(const FieldEntry& e) {
    const int length = e.length;
    const int decimals = e.decimals;
    // Length 7 with 2 decimals gives 7 + 2 + 2 + 1 + 1 = 13. format_sort_number fills only 11 of
    // these, and since parts are packed, the next one follows directly and the spare bytes end up
    // as zeros at the end of the key.
    if (is_number_type(e.type)) return static_cast<int16_t>(length + (length - 1) / 3 + decimals + (decimals ? 1 : 0) + 1);
    if (e.type == kDate) return 8;
    if (e.type == kPhone) return 20;
    if (e.type == kTime) return 4;
    return static_cast<int16_t>(length);
}

}  // namespace

bool is_activity_field(int n) { return n >= kFirstActivityField && n <= kLastActivityField; }

SortPlan plan_sort_key(const TaskListHeader& header, const FieldDictionary& dictionary, bool contacts) {
    SortPlan plan;
    int key_length = kSortIdLength;
    for (int i = 0; i < kSortFields && header.sort_fields[i] != 0; ++i) {
        const int16_t f = static_cast<int16_t>(header.sort_fields[i]);
        const int n = plan.count++;
        plan.fields[n] = f;
        plan.descending[n] = header.sort_descending[i] == 'D';
        const FieldEntry* entry = dictionary.field(f);
        // The field keeps its place in the plan with width 0, which build_sort_key skips, so the
        // three arrays stay in step.
        if (entry == nullptr || (!contacts && is_activity_field(f))) continue;
        plan.widths[n] = key_width(*entry);
        // key_length began with the id's ten bytes, so adding the width here would count them
        // twice.
        if (f == kRecordIdField) plan.id_sorted = true;   // takes the id's own room
        else key_length += plan.widths[n];
        if (is_activity_field(f)) plan.by_activity = true;
    }
    if (plan.by_activity) key_length += kActivitySortPart;
    // No limit is applied here; select_records refuses a plan above kMaxSortKeyLength.
    plan.key_length = key_length;
    for (int c = 0; c < 256; ++c) plan.kept[c] = std::isalnum(c) || std::ispunct(c) || c == ' ';
    return plan;
}

int format_sort_number(double value, int length, int decimals, char* out, size_t out_size) {
    length = std::max(length, 1);
    decimals = std::max(decimals, 0);
    const int width = length + decimals + 1 + (decimals > 0 ? 1 : 0);
    // The shift makes negatives non-negative, so that comparing text compares numbers. With length
    // 3 and no decimals it is 99 and the width 4: -99 gives 0000, -5 gives 0094, 12 gives 0111 and
    // 999 gives 1098, the extra digit taking the carry.
    const double shifted = value + (std::pow(10.0, length - 1) - 1);
    const int n = std::snprintf(out, out_size, "%0*.*lf", width, decimals, shifted);
    // snprintf returns the length it wanted, which may exceed the buffer, or a negative number on
    // failure; the caller copies this many bytes, so both are cut to the range.
    return std::clamp(n, 0, static_cast<int>(out_size) - 1);
}

void build_sort_key(const SortPlan& plan, const FieldDictionary& dictionary, FieldRef* table,
                    const ActivityRecord* activity, unsigned char* key) {
    std::memset(key, 0, static_cast<size_t>(plan.key_length) + 1);
    // The id and the activity part always keep their room at the end.
    const int tail = (plan.id_sorted ? 0 : kSortIdLength) + (plan.by_activity ? kActivitySortPart : 0);
    // Keeping the tail out of the room stops long fields from running over the id and activity
    // part.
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
            // Copied out because a double inside a record buffer need not be aligned.
            std::memcpy(&v, value, sizeof v);
            n = format_sort_number(v, entry->length, entry->decimals, part, sizeof part);
        } else if (entry->type == kDate) {
            // A blank date becomes eight zeros and so sorts first when ascending. The change stays
            // in the record buffer, where later readers of the field see it.
            for (size_t j = 0; j < kDateSize; ++j)
                if (!std::isdigit(value[j])) value[j] = '0';
            n = static_cast<int>(kDateSize);
            std::memcpy(part, value, kDateSize);
        } else {
            for (int j = 0; j < table[plan.fields[i]].width; ++j)
                if (!plan.kept[value[j]]) value[j] = ' ';
            n = std::min<int>(entry->length, static_cast<int>(sizeof part));
            std::memcpy(part, value, static_cast<size_t>(n));
        }
        // The part is cut to its planned width and to what is left of the room; once the room is
        // full, n is 0 and nothing is added.
        n = std::min({n, static_cast<int>(plan.widths[i]), room - at});
        for (int j = 0; j < n; ++j) {
            auto c = static_cast<unsigned char>(part[j]);
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
            // Complementing reverses the order: A (0x41) becomes 0xBE and B becomes 0xBD, so B
            // comes first. Upper-casing has to come before it, as the letter test would not
            // recognise complemented bytes.
            key[at++] = plan.descending[i] ? static_cast<unsigned char>(~c) : c;
        }
    }
    // No sort part may hold a zero byte.
    for (int j = 0; j < at; ++j)
        if (key[j] != 0xFF) ++key[j];
    // The id is added after the raising, so its bytes stand in the key unchanged. It follows the
    // last part directly and keeps records with equal sort fields apart.
    if (!plan.id_sorted && table[kRecordIdField].value != nullptr) {
        std::memcpy(key + at, table[kRecordIdField].value, kSortIdLength);
        at += kSortIdLength;
    }
    if (plan.by_activity && activity != nullptr) {
        std::memcpy(key + at, activity->activity_date, sizeof activity->activity_date);
        // Adding 1 keeps sequence 0 from giving a zero byte; the sequence orders activities of the
        // same record and date.
        key[at + sizeof activity->activity_date] = static_cast<unsigned char>(activity->sequence + 1);
    }
}

void bind_record_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record) {
    bind_stored_fields(table, dictionary, record);
}

void bind_contact_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record,
                         ActivityRecord* activity) {
    bind_stored_fields(table, dictionary, record);
    // Bound last, so entries 12 to 20 point into the activity buffer whatever the stored fields
    // put there.
    bind_activity_fields(table, activity);
}

void bind_activity_fields(FieldRef* table, ActivityRecord* activity) {
    // Offsets, not member references: the record is packed.
    unsigned char* base = reinterpret_cast<unsigned char*>(activity);
    // The index is the field number used by sort plans and conditions; the second value is the
    // width build_sort_key cleans in a text field.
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

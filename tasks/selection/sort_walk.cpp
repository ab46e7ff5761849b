// The selection's two walks over its data file and the choice between them.
// A start key that every record passes (an empty value with PM, EQ, GE, LE
// or SF, or a test above 8) on a key path that holds every record leaves
// the walk's order the only difference, and the sort file undoes that.
#include "tasks/selection/sort_walk.h"

#include <algorithm>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "tasks/selection/start_key.h"

namespace {

bool start_key_takes_every_record(const StartKey& key) {
    const bool empty = strnlen(key.start_value, kStartValueSize) == 0;
    switch (key.start_test) {
        case kStartPM:
        case kStartEQ:
        case kStartGE:
        case kStartLE:
        case kStartSF: return empty;
        case kStartNE:
        case kStartLT:
        case kStartGT:
        case kStartNF: return false;
        default: return true;
    }
}

uint16_t length_word(const unsigned char* record) { return static_cast<uint16_t>(record[0] | (record[1] << 8)); }

}  // namespace

bool may_walk_in_file_order(SelectionRun& s) {
    if (s.kind != 'A' && s.kind != 'F') return false;
    if (s.maximum != kNoMaximum) return false;   // which records fill it depends on the order
    if (!start_key_takes_every_record(s.start)) return false;
    bool every = false;
    return path_holds_every_record(s.data, static_cast<int16_t>(s.start.key_number - '0'), &every) == 0 && every;
}

bool start_file_order_walk(SelectionRun& s, const recman::StepFilter& filter) {
    if (set_step_filter(s.data, &filter) != 0 || start_step(s.data) != 0) return false;
    s.file_order = true;
    s.counted_up_to = 0;
    return true;
}

void end_file_order_walk(SelectionRun& s) {
    if (!s.file_order) return;
    set_step_filter(s.data, nullptr);
    s.file_order = false;
}

int next_selection_record(SelectionRun& s) {
    unsigned char* record = s.record.get();
    if (s.file_order) {
        const int16_t st = step_forward(s.data, record, kRecordBufferSize);
        if (st != 0) {
            check_file_error("read_forward", s.data, st);
            return 0;
        }
    } else if (!next_in_start_range(s.data, record, s.start, s.value_length, s.start.start_value, check_file_error,
                                    kRecordBufferSize)) {
        return 0;
    }
    clear_after_record(s, length_word(record));
    return 1;
}

namespace {

// How far a field of the record reaches into its buffer (0 for a field
// elsewhere, an activity's, or one the dictionary does not have).
size_t field_reach(const FieldDictionary& dictionary, const FieldRef* table, const unsigned char* base, int field,
                   size_t size = kRecordBufferSize) {
    if (field <= 0 || field >= kDictionarySlots) return 0;
    const FieldRef& f = table[field];
    if (f.value == nullptr || f.value < base || f.value >= base + size) return 0;
    const FieldEntry* entry = dictionary.field(field);
    const size_t width = std::max<size_t>({static_cast<size_t>(std::max<int>(f.width, 0)), kDateSize,
                                           entry ? static_cast<size_t>(entry->length) : 0});
    return std::min<size_t>(static_cast<size_t>(f.value - base) + width, size);
}

}  // namespace

size_t sort_field_extent(const SelectionRun& s) {
    size_t extent = 0;
    for (int i = 0; i < s.plan.count; ++i)
        extent = std::max(extent, field_reach(*s.dictionary, s.table, s.record.get(), s.plan.fields[i]));
    return extent;
}

size_t condition_field_extent(const SelectionRun& s) {
    size_t extent = 0;
    for (const ConditionLine& line : s.selection->lines)
        extent = std::max(extent, field_reach(*s.dictionary, s.probe_table, s.probe.get(), line.field_number));
    return extent;
}

void clear_after_record(SelectionRun& s, size_t length) {
    length = std::min<size_t>(length, kRecordBufferSize);
    if (s.record_bytes > length) std::memset(s.record.get() + length, 0, s.record_bytes - length);
    // The sort key cleans its fields in the buffer, even past a short record.
    s.record_bytes = std::max(length, s.sort_extent);
}

size_t activity_field_extent(const SelectionRun& s) {
    const auto* base = reinterpret_cast<const unsigned char*>(s.activity.get());
    size_t extent = 0;
    for (int field = 1; field < kDictionarySlots; ++field)
        extent = std::max(extent, field_reach(*s.dictionary, s.table, base, field, sizeof(ActivityRecord)));
    return extent;
}

void clear_activity(SelectionRun& s) {
    std::memset(s.activity.get(), 0, std::min(std::max(s.activity_bytes, s.activity_extent), sizeof(ActivityRecord)));
    s.activity_bytes = 0;
}

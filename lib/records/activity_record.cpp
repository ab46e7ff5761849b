// Packing and reading the note lines of an activity, and its length rule.
#include "lib/records/activity_record.h"

#include <algorithm>
#include <cstring>

#include "lib/records/record_text.h"

namespace {
// The end of the notes that a record's own length word covers.
size_t notes_end(const ActivityRecord& activity) {
    const size_t length = std::min<size_t>(activity.length, sizeof(ActivityRecord));
    // The subtraction is unsigned, so a length word of 67 or less must give 0 instead of wrapping;
    // 128 gives 61.
    return length > kActivityFixedLength ? length - kActivityFixedLength : 0;
}

// The line starting at `at`, and where the next one starts.
std::string_view line_at(const ActivityRecord& activity, size_t at, size_t end, size_t* next) {
    const char* base = reinterpret_cast<const char*>(activity.notes);
    const void* zero = at < end ? std::memchr(base + at, 0, end - at) : nullptr;
    // Without a zero byte the line runs to `end` and the next start stays there, so further calls
    // return empty lines.
    const size_t stop = zero ? static_cast<size_t>(static_cast<const char*>(zero) - base) : end;
    *next = zero ? stop + 1 : end;
    return {base + std::min(at, end), stop - std::min(at, stop)};
}
}  // namespace

// The length word is left alone, so note_line still works within the old one until the caller
// stores a new length. 60 lines of 78 characters and a zero fill the notes area exactly.
size_t pack_note_lines(ActivityRecord& activity, const std::string_view* lines, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < static_cast<size_t>(kNoteLines); ++n) {
        std::string_view line = n < count ? lines[n].substr(0, kNoteLineWidth) : std::string_view();
        char text[kNoteLineWidth];
        // A zero byte kept inside a line would end it early and shift the number of every later
        // line.
        for (size_t i = 0; i < line.size(); ++i)
            text[i] = static_cast<unsigned char>(line[i]) < 0x20 ? ' ' : line[i];
        const std::string_view kept = field_text(text, line.size());
        std::memcpy(activity.notes + at, kept.data(), kept.size());
        at += kept.size();
        // Missing lines get their zero too, since note_line finds a line by counting them.
        activity.notes[at++] = 0;
    }
    return at;
}

std::string_view note_line(const ActivityRecord& activity, int n) {
    if (n < 0 || n >= kNoteLines) return {};
    const size_t end = notes_end(activity);
    size_t at = 0;
    std::string_view line;
    for (int i = 0; i <= n; ++i) line = line_at(activity, at, end, &at);
    return line.substr(0, kNoteLineWidth);
}

namespace {
// Counts the terminators, so 60 empty lines take 60 bytes.
size_t notes_size_within(const ActivityRecord& activity, size_t end) {
    size_t at = 0;
    for (int i = 0; i < kNoteLines && at < end; ++i) line_at(activity, at, end, &at);
    return at;
}
}  // namespace

size_t stored_notes_size(const ActivityRecord& activity) { return notes_size_within(activity, notes_end(activity)); }

size_t packed_notes_size(const ActivityRecord& activity) { return notes_size_within(activity, kNotesCapacity); }

uint16_t activity_length(size_t notes_size, uint16_t fixed_record_length, uint16_t max_record_length) {
    size_t length = kActivityFixedLength + notes_size;
    // 62 note bytes make 129, rounded up to 192.
    length = (length + kActivityLengthStep - 1) / kActivityLengthStep * kActivityLengthStep;
    length = std::max<size_t>(length, fixed_record_length);
    // Applied after the fixed length, so the maximum wins if they conflict; 0 means no file
    // maximum.
    if (max_record_length != 0) length = std::min<size_t>(length, max_record_length);
    return static_cast<uint16_t>(std::min<size_t>(length, kActivityMaxLength));
}

bool follow_up_open(const ActivityRecord& activity) {
    // A follow-up code without a date does not count.
    return !field_is_blank(activity.follow_up_date) && field_is_blank(activity.completed_on);
}

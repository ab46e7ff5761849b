// libFuzzer target for what task definitions bring in from outside: the
// two formula compilers, the evaluator on any bytes, condition lines on
// every field type, and relative dates and number texts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/dates/display_formats.h"
#include "lib/dates/relative_dates.h"
#include "platform/clock/clock.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/condition_evaluation.h"
#include "tasks/selection/sort_key.h"

namespace {

// Feeds one input, cut into consecutive pieces, first to the formula compilers and evaluator, then
// to the condition and activity line tests, then to the date and number routines. The pieces come
// off a reader in a fixed order, so moving one take changes what the later bytes of a corpus file
// mean. The dictionary and field table are built once, while the bytes they point to are refilled
// for each input. No result is checked: a run fails only by crashing or by a sanitizer report.
uint16_t silent(int, MessageArgs, const char*) { return 13; }

// A contact dictionary with every field type from 21 on and the activity
// fields 12 to 20, its table bound into one record and one activity.
struct Fixture {
    FieldDictionary dictionary{};
    FieldRef table[kDictionarySlots] = {};
    unsigned char record[1024] = {};
    ActivityRecord activity{};

    Fixture() {
        struct Field {
            int number;
            uint8_t type, length;
        } fields[] = {
            {12, kDate, 8}, {13, kAlpha, 3}, {14, kDate, 8}, {15, kAlpha, 3}, {16, kNumeric, 8},
            {17, kAlpha, 24}, {18, kAlpha, 3}, {19, kDate, 8}, {20, kAlpha, 3},
        };
        for (const Field& f : fields) dictionary.entries[f.number] = entry(f.type, f.length);
        size_t at = 0;
        // Values lie end to end in the record: each type's field starts where the previous value
        // stopped, so the sizes together must fit the 1024 bytes.
        for (int type = 0; type < kDictionaryTypes; ++type) {
            const int n = kFirstStoredField + type;
            const uint8_t length = static_cast<uint8_t>(type == kAlpha ? 40 : 12);
            dictionary.entries[n] = entry(static_cast<uint8_t>(type), length);
            table[n] = {record + at, field_display_width(type, length)};
            at += field_value_size(type, length);
        }
        // One more than the highest field number filled above.
        dictionary.field_count = kFirstStoredField + kDictionaryTypes;
    }
    static FieldEntry entry(uint8_t type, uint8_t length) {
        FieldEntry e{};
        std::memset(e.name, 'F', sizeof e.name);
        e.type = type;
        e.length = length;
        return e;
    }
    void bind_activity() { bind_activity_fields(table, &activity); }
};

// Takes n bytes from the input, or fewer at its end.
struct Reader {
    const uint8_t* data;
    size_t size;
    // A short take leaves the rest of out untouched, so callers fill their buffers first: with 3
    // bytes left, taking 8 copies 3 and returns 3.
    size_t take(void* out, size_t n) {
        size_t k = n < size ? n : size;
        std::memcpy(out, data, k);
        data += k;
        size -= k;
        return k;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process; the fixed clock lets relative dates resolve alike on every replay.
    static bool ready = [] {
        set_message_reporter(silent);
        fix_time_of_day(1995, 3, 3);
        return true;
    }();
    (void)ready;
    Reader in{data, size};

    char formula[kFormulaSize];
    std::memset(formula, ' ', sizeof formula);
    in.take(formula, sizeof formula);
    int16_t results[kConditionLines] = {};
    uint8_t bits[4] = {};
    in.take(bits, sizeof bits);
    for (int i = 0; i < kConditionLines; ++i) results[i] = (bits[i / 8] >> (i % 8)) & 1;

    CompiledCondition compiled;
    if (compile_task_formula(formula, compiled) == 0) evaluate_condition_formula(compiled, results);
    if (compile_selection_formula(formula, compiled) == 0) evaluate_condition_formula(compiled, results);
    std::memcpy(compiled.code, formula, sizeof compiled.code - 1);   // code no compiler made
    // The last byte comes from the input too, so the code need not end in a zero.
    compiled.code[sizeof compiled.code - 1] = size ? data[0] : 0;
    evaluate_condition_formula(compiled, results);

    // Static because its table holds pointers into its own record; a copy would still point at the
    // first one.
    static Fixture f;
    std::memset(f.record, 0, sizeof f.record);
    std::memset(&f.activity, 0, sizeof f.activity);
    ConditionLine lines[kConditionLines] = {};
    in.take(lines, sizeof(ConditionLine) * 4);
    in.take(f.record, 160);
    in.take(reinterpret_cast<unsigned char*>(&f.activity) + 2, 65 + 200);
    char files[kConditionLines];
    std::memset(files, '2', sizeof files);
    for (int i = 0; i < 4; ++i) {
        // The test gets a copy, so test_activity_lines below sees the lines as they were taken.
        ConditionLine copy = lines[i];
        test_condition_line(i, copy, f.dictionary, f.table, &f.dictionary, f.table, files);
    }
    f.bind_activity();
    test_activity_lines(results, f.activity, lines, f.dictionary, f.table);

    char date[9] = {};
    // At most 8 of the 9 bytes are filled, which keeps the closing zero.
    in.take(date, 8);
    resolve_default_date(date);
    char text[48] = {};
    in.take(text, sizeof text - 1);
    keep_number_chars(text);
    double value = 0;
    uint8_t widths[2] = {};
    // Any bit pattern can arrive, NaN and infinities included, with widths from 0 to 255.
    in.take(&value, sizeof value);
    in.take(widths, sizeof widths);
    format_number(widths[0], widths[1], value);
    return 0;
}

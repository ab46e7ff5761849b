// The export's lines, each put together in the output's held text: the
// field descriptions with their widths and positions, the code tables,
// the contact's company, the record's chosen fields, its activities and
// their note lines, and the closing line.
#include "transfer/export_run.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/environment.h"
#include "platform/keyboard/key_codes.h"
#include "reports/company_address.h"
#include "reports/report_run.h"
#include "tasks/selection/activity_filter.h"
#include "tasks/steps/step_walk.h"

namespace {

constexpr int kMsgWritingDescriptions = 253;
constexpr int kMsgWritingCodes = 254;
constexpr char kCompanyLineTag[] = "7";
constexpr size_t kCodeDescription = 20;
constexpr size_t kRepNameOffset = 127;
constexpr size_t kCommentWidth = 78;

// The company line's fields of a company record: (offset, width).
struct Span {
    size_t at;
    size_t width;
};
// Offsets count raw bytes of the company record, so {2, 10} is bytes 2 to 11 and the next span
// starts at 12. The order here is the field order on the line. A change to the record's layout
// must be carried over by hand.
constexpr Span kCompanyLineFields[] = {{2, 10}, {12, 30}, {132, 20}, {152, 2}, {154, 10}, {164, 20}};

// The line holds a pointer to run.out.pending, not text of its own, so successive lines append to
// the same string and run must outlive them.
ExportLine line_of(ExportRun& run, bool first_without_separator = false) {
    return ExportLine{run.format, &run.out.pending, first_without_separator};
}

// The range test comes before the array access, so callers may pass a slot number past the
// choices; such a slot counts as not chosen.
bool chosen(const ExportRun& run, int n) { return n >= 0 && n < kExportChoiceFields && run.chosen[n] == 'Y'; }

// Dictionary slots can lie outside the letter table; those answer blank, the same as a stored
// field without codes.
char code_letter(const ExportRun& run, int n) {
    return n >= kFirstStoredField && n < kCodeLetterSlots ? run.code_letters[n] : ' ';
}

bool translating(const ExportRun& run) { return run.definition.translate_codes == 'Y'; }

// The format must take a long, and 24 bytes hold the longest 64-bit value. Padding from the format
// survives only in "FFF": 8 through "%2ld" is " 8" there, but 8 in "ACD", where the number form
// cuts leading blanks.
void put_number(ExportLine& line, long value, const char* format) {
    char buf[24];
    std::snprintf(buf, sizeof buf, format, value);
    put_export_field(line, buf, true);
}

void put_char_field(ExportLine& line, char c, bool number) { put_export_field(line, std::string_view(&c, 1), number); }

// The width a field takes in the file.
int described_width(const ExportRun& run, int n, const FieldEntry& e) {
    // write_field_descriptions adds these widths up into positions, so they must agree with the
    // width each value really takes on a fixed-width line. A coded field of length 3 counts as 20
    // when codes are translated and as 3 otherwise.
    switch (field_type_letter(e.type)) {
    case '$':
    case '%':
    case 'N':
        return 16;
    case 'D':
        return 8;
    case 'P':
        return dos::environment_has("EUROPHON") ? 20 : 10;
    case 'T':
        return 4;
    default:
        return code_letter(run, n) != ' ' && translating(run) ? static_cast<int>(kCodeDescription) : e.length;
    }
}

struct FixedDescription {
    const char* name;
    const char* width;
    const char* table;
};
// Tables 9, 7 and 8 are the ones table_written lets through for a contact export, so the two
// places must change together.
constexpr FixedDescription kFixedDescriptions[] = {{"Prefix", "9", "9"}, {"Title", "9", "7"}, {"Folder", "6", "8"}};

void write_fixed_descriptions(ExportRun& run, std::string_view tag) {
    for (const FixedDescription& f : kFixedDescriptions) {
        ExportLine line = line_of(run);
        put_export_raw(line, tag);
        put_export_field(line, f.name, false);
        put_export_field(line, "A", false);
        put_export_field(line, f.width, true);
        put_export_field(line, "0", true);
        put_export_field(line, f.table, true);
        // These three stand outside the running position count, so their position is a constant
        // zero.
        put_export_field(line, "0000", true);
        put_export_line_end(line);
    }
}

// Whether a code record of this table goes into the code lines.
bool table_written(const ExportRun& run, char table) {
    // Blank letters are skipped first; otherwise a code record whose table byte is blank would
    // match the uncoded fields.
    for (int n = kFirstStoredField; n < kCodeLetterSlots; ++n)
        if (run.code_letters[n] != ' ' && run.code_letters[n] == table) return true;
    // Activity lines use table 0 for the activity code, 1 for the follow-up code and 2 for both
    // the account rep and the person who completed it, as write_activity_line passes them.
    if (run.definition.write_activities == 'Y' && (table == '0' || table == '1' || table == '2')) return true;
    return !run.company && (table == '7' || table == '8' || table == '9');
}

// Esc at the key question: true, esc_flag set.
bool stopped_by_key() {
    // Returns at once when no key waits, so it can be called for each record. The waiting key is
    // taken away before the question, so it cannot serve as the answer; only Esc at the box stops
    // the export.
    if (!key_available()) return false;
    get_key();
    if (show_message_box(kMsgExportKeyQuestion) != keys::kEsc) return false;
    run_settings().esc_flag = 1;
    return true;
}

void write_code_line(ExportRun& run, std::string_view tag, const CodeRecord& code) {
    ExportLine line = line_of(run);
    put_export_raw(line, tag);
    run.value.clear();
    append_text(run.value, code.key, kCodeKeyLength, kCodeKeyLength, true);
    put_export_field(line, run.value, false);
    run.value.clear();
    // Account reps keep their text elsewhere in the record: 30 bytes from offset 127, in place of
    // the 20-byte description. In "FFF" their lines are therefore 10 characters longer than those
    // of other tables.
    if (code.key[0] == static_cast<char>(CodeTable::AccountReps))
        append_text(run.value, reinterpret_cast<const char*>(&code) + kRepNameOffset, 30, 30);
    else
        append_text(run.value, code.description, kCodeDescription, kCodeDescription);
    put_export_field(line, run.value, false);
    put_export_line_end(line);
}

// An activity's code as written: "%3.3s", or translated its description.
void put_activity_code(ExportRun& run, ExportLine& line, char table, const char* code) {
    run.value.clear();
    // The stored code is taken as exactly three bytes, so it needs no terminator.
    if (translating(run)) append_code_description(run.value, run.code_handle, table, std::string_view(code, 3));
    else append_text(run.value, code, 3, 3);
    put_export_field(line, run.value, false);
}

void put_activity_date(ExportRun& run, ExportLine& line, const char* date) {
    run.value.clear();
    // The stored date has its year first; the last four bytes go out before the first four, so
    // "19950412" becomes "04121995".
    append_text(run.value, date + 4, 4, 4);
    append_text(run.value, date, 4, 4);
    put_export_field(line, run.value, false);
}

void write_comment_lines(ExportRun& run) {
    const std::string_view tag = export_tag(run.definition.comment_tag);
    // Counts the empty notes since the last written one. Any run of them becomes a single blank
    // line, written only once a later note has text, so trailing empties vanish: "A", "", "", "B",
    // "" gives A, one blank line, B.
    int empty_run = 0;
    for (int n = 0; n < kNoteLines; ++n) {
        const std::string_view note = note_line(run.activity, n);
        if (note.empty()) {
            ++empty_run;
            continue;
        }
        if (empty_run > 0) {
            ExportLine blank = line_of(run);
            put_export_raw(blank, tag);
            put_export_field(blank, std::string(kCommentWidth, ' '), false);
            put_export_line_end(blank);
        }
        empty_run = 0;
        ExportLine line = line_of(run);
        put_export_raw(line, tag);
        // Longer notes are cut at 78 characters and shorter ones padded, which keeps "FFF" lines
        // equal in width; "ACD" cuts the padding off again.
        run.value.assign(note.substr(0, kCommentWidth));
        run.value.resize(kCommentWidth, ' ');
        put_export_field(line, run.value, false);
        put_export_line_end(line);
    }
}

void write_activity_line(ExportRun& run, std::string_view tag) {
    const ActivityRecord& a = run.activity;
    ExportLine line = line_of(run);
    put_export_raw(line, tag);
    put_activity_date(run, line, a.activity_date);
    put_activity_code(run, line, '0', a.activity_code);
    put_activity_date(run, line, a.follow_up_date);
    put_activity_code(run, line, '1', a.follow_up_code);
    // The largest double printed with two decimals takes over 300 characters, so the buffer is
    // sized for that and not for the usual 16.
    char amount[400];
    std::snprintf(amount, sizeof amount, "%16.2f", a.amount);
    put_export_field(line, amount, true);
    put_activity_code(run, line, '2', a.account_rep);
    put_activity_date(run, line, a.completed_on);
    put_activity_code(run, line, '2', a.completed_by);
    put_export_line_end(line);
}

}  // namespace

ExportRun::ExportRun() = default;
ExportRun::~ExportRun() = default;

// The result is a view that owns no text, so the tag's definition must stay in place while the
// view is used.
std::string_view export_tag(const char (&tag)[kExportTagSize]) { return field_text(tag, kExportTagSize); }

bool export_tag_blank(const char (&tag)[kExportTagSize]) { return export_tag(tag).empty(); }

// Without a choice, the stored fields are exported and the slots before them are not. With one,
// anything but 'Y' is stored as 'N'. The references set here point into run itself, so run must
// not be copied or moved afterwards.
void set_export_fields(ExportRun& run, const FieldDictionary& loaded, const ExportFieldChoice* choice) {
    run.dictionary = loaded;
    for (int n = 0; n < kExportChoiceFields; ++n)
        run.chosen[n] = choice != nullptr ? (choice->chosen[n] == 'Y' ? 'Y' : 'N') : (n >= kFirstStoredField ? 'Y' : 'N');
    run.uses_address = false;
    // Address lines are not stored fields: their dictionary entries are replaced with plain text
    // ones, and line i is bound to run.address at i times kAddressLineWidth. uses_address turns
    // true once one of them is chosen.
    for (int n = kFirstAddressLineField; n < kFirstActivityField; ++n) {
        FieldEntry& e = run.dictionary.entries[n];
        e.type = kAlpha;
        e.length = kAddressLineWidth;
        e.decimals = 0;
        run.refs[n] = {reinterpret_cast<unsigned char*>(run.address) + (n - kFirstAddressLineField) * kAddressLineWidth,
                       static_cast<int16_t>(kAddressLineWidth)};
        if (chosen(run, n)) run.uses_address = true;
    }
    for (int n = 0; n < kFirstAddressLineField; ++n) run.refs[n] = {run.none, 0};
}

int load_export_code_letters(ExportRun& run) {
    // Blank means "no code table", so a field that is not chosen, not coded or not readable simply
    // keeps it, and so does the whole table when the dictionary file fails to open and 1 is
    // returned.
    std::memset(run.code_letters, ' ', sizeof run.code_letters);
    const char* file = run.company ? kCompanyDictionaryFile : kContactDictionaryFile;
    StepFile dictionary;
    if (!open_step_file(dictionary, run_settings().data_dir, file, kModeReadOnly,
                        run.company ? "open dcb" : "open ddb"))
        return 1;
    const int last = std::min<int>(run.dictionary.field_count, kCodeLetterSlots);
    for (int n = kFirstStoredField; n < last; ++n) {
        if (!chosen(run, n)) continue;
        char key[kDictionaryKeyLength + 1] = {};
        // The key is 'F' and the name in capitals, with zero bytes turned to blanks: "Title"
        // becomes "FTITLE" padded to the name's full size.
        key[0] = 'F';
        const FieldEntry& e = run.dictionary.entries[n];
        for (size_t i = 0; i < sizeof e.name; ++i)
            key[1 + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(e.name[i] == '\0' ? ' ' : e.name[i])));
        FieldDefinition definition{};
        const int16_t st = check_file_error("read", dictionary.handle,
                                            read_record(dictionary.handle, key, &definition, sizeof definition));
        // Only fields coded from a file whose name starts with "P3.", in either case, get a
        // letter, because the code lines and translations read that file alone.
        if (st == 0 && definition.coded == 'F' && strncasecmp(definition.code_file, "P3.", 3) == 0)
            run.code_letters[n] = definition.code_prefix[0];
    }
    close_step_file(dictionary);
    return 0;
}

void write_field_descriptions(ExportRun& run) {
    const RunSettings& rs = run_settings();
    clear_area(12, 1, 20, 78);
    show_message_at(12, 10, rs.prompt_colour, kMsgWritingDescriptions);
    const std::string_view tag = export_tag(run.definition.description_tag);
    // Positions count from 1 and grow by each chosen field's width: widths 8 and 16 give positions
    // 1 and 9, and the next field starts at 25.
    long position = 1;
    for (int n = kFirstAddressLineField; n < run.dictionary.field_count && n < kDictionarySlots; ++n) {
        if (!chosen(run, n)) continue;
        const FieldEntry& e = run.dictionary.entries[n];
        const int width = described_width(run, n, e);
        ExportLine line = line_of(run);
        put_export_raw(line, tag);
        run.value.clear();
        append_text(run.value, e.name, sizeof e.name, sizeof e.name);
        put_export_field(line, run.value, false);
        put_char_field(line, field_type_letter(e.type), false);
        put_number(line, width, "%2ld");
        put_number(line, e.decimals, "%ld");
        // Put in the number form so that a blank letter leaves an empty field in "ACD" instead of
        // a quoted one.
        put_char_field(line, code_letter(run, n), true);
        put_number(line, position, "%4ld");
        put_export_line_end(line);
        position += width;
    }
    if (!run.company && !translating(run)) write_fixed_descriptions(run, tag);
}

int write_code_lines(ExportRun& run) {
    const RunSettings& rs = run_settings();
    clear_area(12, 1, 20, 78);
    show_message_at(12, 10, rs.prompt_colour, kMsgWritingCodes);
    const std::string_view tag = export_tag(run.definition.code_tag);
    const int p3 = run.code_handle;
    check_file_error("start p3", p3, start_read(p3, 0, ""));
    CodeRecord code;
    for (;;) {
        // Cleared before each read so that a shorter record cannot show bytes of the one before.
        std::memset(&code, 0, sizeof code);
        if (check_file_error("read_forward p3", p3, read_forward(p3, 0, &code, sizeof code)) != 0) break;
        // Lines already built stay in the held text when the user stops; the 1 tells the caller to
        // end the export.
        if (stopped_by_key()) return 1;
        if (table_written(run, code.key[0])) write_code_line(run, tag, code);
    }
    return 0;
}

void write_company_line(ExportRun& run, const char* company_number) {
    if (field_is_blank(company_number, kRecordIdSize)) return;
    // The last company read is kept, so neighbouring contacts of one company cost a single read. A
    // failed read drops it and writes no line, and the next call tries again.
    if (!run.company_line_loaded ||
        std::memcmp(run.company_line_record.company_number, company_number, kRecordIdSize) != 0) {
        const int16_t st = check_file_error(
            "read", run.company_handle,
            read_company(run.company_handle, std::string_view(company_number, kRecordIdSize), run.company_line_record));
        run.company_line_loaded = st == 0;
        if (st != 0) return;
    }
    const auto* bytes = reinterpret_cast<const char*>(&run.company_line_record);
    ExportLine line = line_of(run);
    put_export_raw(line, kCompanyLineTag);
    for (const Span& f : kCompanyLineFields) {
        run.value.clear();
        append_text(run.value, bytes + f.at, f.width, f.width);
        put_export_field(line, run.value, false);
    }
    put_export_line_end(line);
}

void write_record_line(ExportRun& run) {
    const std::string_view tag = export_tag(run.definition.record_tag);
    // With tag 1 the line begins 1,"Smith"; with a blank tag the first field must follow no comma,
    // so it begins "Smith".
    ExportLine line = line_of(run, tag.empty());
    put_export_raw(line, tag);
    ExportValueForm form;
    form.translate = translating(run);
    form.cap_numbers = !run.company;
    form.code_handle = run.code_handle;
    const int count = std::min<int>(run.dictionary.field_count, kDictionarySlots);
    for (int n = 0; n < count; ++n) {
        if (!chosen(run, n)) continue;
        const FieldEntry& e = run.dictionary.entries[n];
        form.type = e.type;
        form.length = e.length;
        form.decimals = e.decimals;
        form.code_letter = code_letter(run, n);
        // A slot bound to no value is formatted from run.none, so it still takes its place and
        // later fields do not shift.
        const unsigned char* value = run.refs[n].value != nullptr ? run.refs[n].value : run.none;
        const bool number = format_export_value(run.value, value, form);
        put_export_field(line, run.value, number);
    }
    put_export_line_end(line);
}

void write_activity_lines(ExportRun& run, const char* record_number, const char* since) {
    const std::string_view tag = export_tag(run.definition.activity_tag);
    const int p4 = run.activity_handle;
    KeyText start;
    start.add(record_number, kRecordIdSize);
    // Reading starts at the record's number and runs forward until another number appears, which
    // relies on a record's activities lying together in key order.
    check_file_error("start", p4, start_read(p4, 0, start.c_str()));
    // A condition that ends at its first code; it is handed to the filter when the run has no
    // formula.
    CompiledCondition every{};
    every.code[0] = kCodeEnd;
    for (;;) {
        std::memset(&run.activity, 0, sizeof run.activity);
        if (check_file_error("read forward", p4, read_forward(p4, 0, &run.activity, sizeof run.activity)) != 0) break;
        if (std::memcmp(run.activity.record_number, record_number, kRecordIdSize) != 0) break;
        // Compared as bytes, which orders dates stored year first. An activity dated exactly since
        // is kept, and an older one is skipped without ending the loop.
        if (since != nullptr && std::memcmp(run.activity.activity_date, since, 8) < 0) continue;
        if (run.params != nullptr &&
            !activity_passes_filter(run.activity, *run.params, run.refs, run.formula ? *run.formula : every,
                                    run.dictionary))
            continue;
        write_activity_line(run, tag);
        // The notes are read from run.activity, so they must be written before the next read
        // replaces it.
        if (run.definition.write_comments == 'Y') write_comment_lines(run);
    }
    // The read that ended the loop may have left another record's activity here.
    std::memset(&run.activity, 0, sizeof run.activity);
}

void write_closing_line(ExportRun& run) {
    ExportLine line = line_of(run);
    // Only the tag is written, with no fields; a blank tag gives an empty line.
    put_export_raw(line, export_tag(run.definition.end_tag));
    put_export_line_end(line);
}

// The printout of a field dictionary's layouts. A record is read whole into
// the 4462-byte buffer or not at all; its field count is taken no further
// than its length word and the buffer hold, and a type the letters do not
// cover prints '?'.
#include "utils/layoutprint/layout_printout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "lib/dictionary/field_types.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/output/printer_setup.h"
#include "lib/output/report_output.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/dos/environment.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Goes to send_printer_string both between two sections and for each empty line that
// layout_section_lines returns.
constexpr int kPageEndString = 0;

// The last element of the array is not counted as a letter, and the type is unsigned, so one upper
// comparison covers each value.
char type_letter(uint8_t type) { return type < sizeof kFieldTypeLetters - 1 ? kFieldTypeLetters[type] : '?'; }

int bounded_field_count(const DictionaryRecord& r) {
    int count = r.field_count;
    // A length no greater than the head gives 0 instead of a subtraction below zero, and the
    // division drops an entry that is only partly inside the length.
    const int by_length = r.length > kDictionaryHeadSize ? static_cast<int>((r.length - kDictionaryHeadSize) / sizeof(FieldEntry)) : 0;
    if (count > by_length) count = by_length;
    if (count > kDictionarySlots) count = kDictionarySlots;
    return count;
}

// "MM/DD/YY HH:MM" (day first with EURODATE), the section's stamp.
void date_time_stamp(char out[15]) {
    const KitDateTime& t = refresh_date_time();
    const bool euro = dos::environment_has("EURODATE");
    char text[48];
    // The remainders keep each part to two digits: 9 March 2024 at 14:05 gives "03/09/24 14:05",
    // or "09/03/24 14:05" with EURODATE, which is 14 characters and just fills `out` with its
    // terminator.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", (euro ? t.day : t.month) % 100,
                  (euro ? t.month : t.day) % 100, t.year % 100, t.hour % 100, t.minute % 100);
    std::snprintf(out, 15, "%.14s", text);
}

}  // namespace

std::vector<std::string> layout_section_lines(const DictionaryRecord& r, const char* stamp, const char* name) {
    const std::string rule(80, '-');
    const std::string start_heading = "                                       Starting";
    const std::string column_heading = "  Field Name       Type   Len   Dec    Position";
    const int count = bounded_field_count(r);
    std::vector<std::string> lines = {
        format_text("%14.14s            File Layout            %s", stamp, name),
        rule,
        format_text("Number of Fields: %d  Record Length: %d", count, r.record_length),
        format_text("File Desc: %30.30s   Real File Name: %10.10s", r.description, r.real_file_name),
        rule,
        start_heading,
        column_heading,
    };
    // The block above is seven lines but counts as 6. With the Record Size row the counter is 7
    // before the first field and passes 55 at the fiftieth, so 49 fields fit on the first page.
    // Without that row 50 fit. A later page restarts at 1 and takes 55 fields under two heading
    // lines. A full page is 57 lines in each case.
    int counter = 6;
    // The count is tested first, so entries[0] is not looked at when the record holds no field.
    if (count == 0 || r.entries[0].type != kTinyInteger) {
        lines.push_back(format_text("  %15.15s   Int     2               1", "Record Size    "));
        counter = 7;
    }
    for (int i = 0; i < count; ++i) {
        // Tested before a field is added, so a break is always followed by at least one more row
        // and a section never ends on an empty page.
        if (counter > kLayoutPageLines) {
            lines.push_back("");
            lines.push_back(start_heading);
            lines.push_back(column_heading);
            counter = 1;
        }
        const FieldEntry& f = r.entries[i];
        // The precision in %15.15s stops at 15 characters even if the name has no terminator.
        // Offsets count from 0 and positions from 1 after the two-byte length word, so offset 0
        // prints as position 3.
        lines.push_back(format_text("  %15.15s    %c    %3d   %3d      %4d", f.name, type_letter(f.type), f.length,
                                f.decimals, f.offset + 3));
        ++counter;
    }
    return lines;
}

int print_file_layout(int dictionary) {
    // The record lives on the heap and is reused by each pass of the loop. The allocation returns
    // null instead of throwing, so running out of memory ends in a message and 1.
    std::unique_ptr<DictionaryRecord> record(new (std::nothrow) DictionaryRecord());
    if (!record) {
        show_message_box(kMsgNoMemory);
        return 1;
    }
    if (printer_setup_dialog(0) != keys::kF9) return 0;
    if (open_report_output() != 0) return 1;
    const RunSettings& rs = run_settings();
    // The start meets the first key at or after "f" (4: none equals it).
    check_file_error("start", dictionary, start_read(dictionary, 0, "f"));
    int16_t st = 0;
    bool first = true;
    while (st == 0) {
        st = read_forward(dictionary, 0, record.get(), sizeof *record);
        // The sections already sent stay printed. The output is closed here because this return
        // bypasses the close at the end.
        if (st == recman::kDataBufferTooShort || st == kDamagedRecord) {
            show_text_box_and_tell("A field list of the file is damaged (longer than a field list can be); "
                                   "the printout stops before it.");
            close_report_output();
            return 1;
        }
        if (st != 0) break;
        // The extra zeroed byte keeps the key terminated even when it fills the whole buffer.
        char key[kKeyBufferSize + 1] = {};
        read_key(dictionary, key);
        // The first character is left out of the printed name, so "fABC" shows as "ABC". An empty
        // key is used as it is, so the pointer does not step past its terminator.
        const char* name = key[0] != '\0' ? key + 1 : key;
        clear_area(4, 0, 20, 79);
        write_text_at(10, 10, rs.prompt_colour, "Now Printing: ", 0);
        write_text_at(10, 30, rs.data_colour, name, 0);
        // Sent ahead of each section but the first, so the printout does not open with a blank
        // page.
        if (!first) send_printer_string(kPageEndString);
        first = false;
        char stamp[15];
        date_time_stamp(stamp);
        for (const std::string& line : layout_section_lines(*record, stamp, name)) {
            if (line.empty()) send_printer_string(kPageEndString);
            else output_line(line.c_str());
        }
    }
    // Closing comes first so that its own failure counts along with the two abort flags.
    const int failed = close_report_output();
    return failed != 0 || rs.output_aborted || rs.report_aborted ? 1 : 0;
}

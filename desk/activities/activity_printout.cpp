// The activity print-out: the printer dialog, the header and the note
// lines with their pages, through the shared report output.
#include "desk/activities/activity_printout.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "desk/activities/activity_text.h"
#include "lib/dates/display_formats.h"
#include "lib/messages/messages.h"
#include "lib/output/printer_setup.h"
#include "lib/output/report_output.h"
#include "lib/records/output_records.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

// Prints one activity to the output chosen in the printer dialog and puts the screen back
// afterwards. print_activity saves the screen, opens the output and sends the header, then the
// note lines, repeating the header on a new page whenever its line count passes the page length.
// The small text helpers turn fixed-width record fields, which may fill their width without a zero
// byte, into strings for the format lines. The output_aborted setting is looked at before each
// note line, so a cancelled output ends the loop early.
constexpr int kHeaderLines = 6;
// A new page starts once the count is above the length, so a page holds one line more than the
// number here. On screen the count runs from 6 to 20, giving 15 note lines and 21 lines with the
// header; on the printer it gives 54 and 60.
constexpr int kScreenPageLength = 20;
constexpr int kPrinterPageLength = 59;
constexpr int kHeaderPageBreakString = 12;
constexpr size_t kNameTextWidth = 65;
constexpr size_t kRuleWidth = 78;

// The format may take up to three strings, and arguments it does not use are ignored. Text beyond
// 199 characters is cut off.
std::string formatted(const char* format, const std::string& a, const std::string& b = {},
                      const std::string& c = {}) {
    char text[200];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str(), c.c_str());
    return text;
}

std::string field(const char* f, size_t n) { return std::string(f, strnlen(f, n)); }

// The name text as the caller holds it: at most 65 characters, trailing
// blanks dropped.
std::string name_of(const char* name_text) {
    // A null name_text gives an empty name.
    std::string name = name_text ? field(name_text, kNameTextWidth) : std::string();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

bool blank_text(std::string_view line) {
    for (char c : line)
        if (c != ' ') return false;
    return true;
}

}  // namespace

void print_activity_header(int code_handle, const ContactRecord& c, const char* name_text, ActivityRecord& a,
                           bool page_break) {
    if (page_break) send_printer_string(kHeaderPageBreakString);
    output_line(formatted("Company: %30.30s Name: %s", field(c.address_block.company_name, 30), name_of(name_text)).c_str());
    output_line(formatted(" Record: %10.10s                    Phone: %s", field(c.record_number, 10),
                          format_phone(c.phone)).c_str());
    output_line(std::string(kRuleWidth, '-').c_str());

    const std::string code = field(a.activity_code, 3);
    // output_text leaves the line open and output_line ends it, so these three calls make one
    // line. kHeaderLines must equal the number of lines ended in this function, or the page count
    // drifts.
    output_text(formatted("      Activity: %s", format_date(a.activity_date)).c_str());
    output_text(formatted(" Code: %3.3s %18.18s", code,
                          code_description_text(code_handle, '0', a.activity_code, "read Act Cd")).c_str());
    output_line(formatted(" Amount: %s", activity_amount_text(a)).c_str());

    output_text(formatted("  Follow-up On: %s", format_date(a.follow_up_date)).c_str());
    output_text(formatted(" Code: %3.3s %20.20s", field(a.follow_up_code, 3),
                          optional_code_description(code_handle, '1', a.follow_up_code, "read F/U Cd")).c_str());
    output_line(formatted("  Rep: %3.3s %13.13s", field(a.account_rep, 3),
                          optional_code_description(code_handle, '2', a.account_rep, "read Acct Rep 1")).c_str());

    output_text(formatted("  Completed On: %s", format_date(a.completed_on)).c_str());
    output_line(formatted("%23s Completed By: %3.3s %13.13s", "", field(a.completed_by, 3),
                          optional_code_description(code_handle, '2', a.completed_by, "read Acct Rep 2")).c_str());
}

void print_activity(int code_handle, const ContactRecord& c, ActivityRecord& a, const char* name_text) {
    RunSettings& rs = run_settings();
    uint16_t* saved = nullptr;
    if (save_screen_area(&saved, 0, 0, kScreenRows, kScreenColumns) != 0) {
        show_message_box(kMsgNoMemory);
        return;
    }
    // The order matters: the output is opened only after F9, and any other key goes straight to
    // restoring the screen.
    if (printer_setup_dialog(kActivityPrintKind) == keys::kF9 && open_report_output() == 0 && !rs.output_aborted) {
        const bool on_screen = rs.output.destination == kToScreen;
        if (!on_screen) {
            clear_area(4, 1, 20, 78);
            show_message_at(10, 10, rs.prompt_colour, kMsgPrinting);
        }
        const int page_length = on_screen ? kScreenPageLength : kPrinterPageLength;
        print_activity_header(code_handle, c, name_text, a, false);
        int count = kHeaderLines;
        bool last_blank = true;   // leading blank lines print nothing
        for (int n = 0; n < kNoteLines && !rs.output_aborted; ++n) {
            const std::string_view line = note_line(a, n);
            const bool blank = blank_text(line);
            // A run of blank lines prints as one: text, blank, blank, text comes out as three
            // lines.
            if (blank && last_blank) continue;
            if (count > page_length) {
                print_activity_header(code_handle, c, name_text, a, true);
                count = kHeaderLines;
            }
            std::string text = blank ? std::string() : std::string(line.substr(0, kNoteLineWidth));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            output_line(text.c_str());
            ++count;
            last_blank = blank;
        }
        // Without the wait for a key, restoring the screen would wipe the last page at once.
        if (on_screen) show_message_box(kMsgPressAnyKey);
        else close_report_output();
    }
    restore_screen_area(saved);
}

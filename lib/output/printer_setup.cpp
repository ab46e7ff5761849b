// The "PRINTR" form over the run settings' output choice. The choice saved
// for this kind is shown first; the destination leads the editing (a port
// to the printer code, a file to its name); F9 loads the printer record's
// control strings and stores the choice. Esc or F10 leave the choice as it
// was when the form came up.
#include "lib/output/printer_setup.h"

#include <cstring>
#include <string>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/forms/saved_dialog.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/output_records.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kDestinationField = 0;
constexpr int kPrinterCodeField = 1;
constexpr int kFileNameField = 2;
constexpr int kPrinterCodeRow = 11;
constexpr int kFileNameRow = 13;
constexpr int kValueColumn = 15;
constexpr int kF9Index = 8;

bool is_port(char d) { return d >= '1' && d <= '3'; }

KeyText choice_key() {
    KeyText key;
    key.add_byte(kChoiceKeyLetter).add_padded(std::string_view(run_settings().user_code, 3), 3).add("xxx");
    return key;
}

KeyText printer_key(const char* code) {
    KeyText key;
    key.add_byte(kPrinterKeyLetter).add_padded(std::string_view(code, strnlen(code, 6)), 6);
    return key;
}

void blank_code_and_name(OutputSettings& out) {
    std::memset(out.printer_code, ' ', 6);
    out.printer_code[6] = '\0';
    std::memset(out.file_name, ' ', sizeof out.file_name);
    clear_area(kPrinterCodeRow, kValueColumn, kPrinterCodeRow, kScreenPageRight);
    clear_area(kFileNameRow, kValueColumn, kFileNameRow, kScreenPageRight);
}

bool code_is_blank(const OutputSettings& out) {
    for (int i = 0; i < 6 && out.printer_code[i] != '\0'; ++i)
        if (out.printer_code[i] != ' ') return false;
    return true;
}

// The port's default printer when PARM.SYS has its "x" record.
void fill_default_printer(int parm, OutputSettings& out) {
    unsigned char marker[64];
    const std::string marker_key = std::string("x") + out.destination;
    if (check_file_error("kread", parm, read_stored(parm, KeyText(marker_key), marker, sizeof marker, true)) != 0)
        return;
    SystemParameters system;
    std::memset(&system, ' ', sizeof system);
    if (check_file_error("kread", parm, read_stored(parm, KeyText(kSystemParametersKey), &system, sizeof system, true)) != 0)
        return;
    std::memcpy(out.printer_code, system.default_printers[out.destination - '1'], 6);
}

// Where editing goes on after a field. Leaving the destination leads on
// by its value; the other fields move as the form engine says, so the
// user can still reach the printer code of a file or go back up.
int next_start(int parm, OutputSettings& out, char before, int current, int next) {
    if (out.destination != before) blank_code_and_name(out);
    if (current != kDestinationField) return next;
    if (out.destination == kToScreen || out.destination == kToMail) {
        blank_code_and_name(out);
        return kDestinationField;
    }
    if (out.destination == kToFile) return kFileNameField;
    if (is_port(out.destination)) {
        if (code_is_blank(out)) fill_default_printer(parm, out);
        return kPrinterCodeField;
    }
    return next;
}

// F9 on a port or a file: the printer record's strings. False when it is
// missing (message 44).
bool load_printer_strings(int parm, OutputSettings& out) {
    PrinterRecord printer;
    std::memset(&printer, 0, sizeof printer);
    const int16_t status =
        check_file_error("kread", parm, read_stored(parm, printer_key(out.printer_code), &printer, sizeof printer, true));
    if (status != 0) {
        std::memset(out.control_strings, 0, sizeof out.control_strings);
        out.printer_type = 0;
        show_message_box(kMsgNoPrinterRecord, std::string(out.printer_code, strnlen(out.printer_code, 6)).c_str());
        return false;
    }
    std::memcpy(out.control_strings, printer.control_strings, sizeof out.control_strings);
    out.printer_type = printer.printer_type;
    return true;
}

void store_choice(int parm, int kind, const OutputSettings& out) {
    if (kind < 0 || kind >= kOutputKinds) return;
    PrinterChoiceRecord choices;
    std::memset(&choices, 0, sizeof choices);
    const KeyText key = choice_key();
    if (check_file_error("kread", parm, read_stored(parm, key, &choices, sizeof choices, true)) != 0) {
        std::memset(&choices, 0, sizeof choices);
        choices.length = sizeof choices;
        std::memcpy(choices.key, key.c_str(), sizeof choices.key);
    }
    choices.length = sizeof choices;
    std::memcpy(choices.choices[kind], &out, kOutputChoiceSize);
    check_file_error("kwrite", parm, write_stored(parm, key, &choices, sizeof choices));
}

// The saved choice of this kind, when there is one, becomes current.
void take_saved_choice(int parm, int kind, OutputSettings& out) {
    if (kind < 0 || kind >= kOutputKinds) return;
    PrinterChoiceRecord choices;
    std::memset(&choices, 0, sizeof choices);
    if (check_file_error("kread", parm, read_stored(parm, choice_key(), &choices, sizeof choices, true)) != 0) return;
    const char* slot = choices.choices[kind];
    for (size_t i = 0; i < kOutputChoiceSize; ++i)
        if (slot[i] != ' ' && slot[i] != '\0') {
            std::memcpy(&out, slot, kOutputChoiceSize);
            return;
        }
}

// The F9 checks; the field to go on editing, or -1 when the choice stands.
int accept(int parm, int kind, OutputSettings& out) {
    if (out.destination == kToScreen || out.destination == kToMail) {
        use_dos_page_and_line_ends(out);
    } else if (!load_printer_strings(parm, out)) {
        return kPrinterCodeField;
    }
    if (out.destination == kToFile) {
        char name[sizeof out.file_name + 1];
        bool append = false;
        report_file_target(out.file_name, sizeof out.file_name, name, sizeof name, &append);
        if (name[0] == '\0' || report_file_refused(name)) {
            show_message_box(kMsgTypeFileName);
            return kFileNameField;
        }
    }
    store_choice(parm, kind, out);
    return -1;
}

uint16_t run_form(int parm, int kind) {
    OutputSettings& out = run_settings().output;
    take_saved_choice(parm, kind, out);
    const OutputSettings before_edit = out;
    set_form_active_key(kF9Index);
    draw_form();
    unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(&out), nullptr, nullptr, nullptr};
    paint_form_values(0, 0, records);
    int start = kDestinationField;
    for (;;) {
        const char destination = out.destination;
        int current = 0, next = 0;
        const uint16_t key = edit_form(0, 0, start, &current, &next, records);
        if (key == keys::kEsc || key == keys::kF10) {
            out = before_edit;
            return key;
        }
        start = next_start(parm, out, destination, current, next);
        paint_form_values(0, 0, records);
        if (key != keys::kF9 || out.destination == kNoDestination) continue;
        const int again = accept(parm, kind, out);
        if (again < 0) return key;
        start = again;
    }
}

}  // namespace

uint16_t printer_setup_dialog(int kind) {
    const SavedDialog saved;
    const DialogFile control("CONTROL.SYS", false);
    const DialogFile parm("PARM.SYS", true);
    if (control.handle() != 0 && parm.handle() != 0 && read_form(control.handle(), "PRINTR") == 0)
        return run_form(parm.handle(), kind);
    return keys::kEsc;
}

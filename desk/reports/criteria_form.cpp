// The output form "OPFM39" of the run-time criteria: the device tested
// against PARM.SYS's "x" records, the printer code against its "P"
// records, the fields that do not apply to the device passed over, and
// the criterion editor opened after the last one.
#include "desk/reports/criteria_form.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "desk/reports/criterion_editor.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/settings/national_style.h"
#include "lib/records/output_records.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

enum CriteriaField : int { kCodeField, kTitleField, kOrderField, kDeviceField, kPrinterField, kFileField, kCopiesField };
constexpr int kBlankRow = 5;
constexpr int kPrinterColumn = 18;
constexpr int kFileColumn = 31;

#pragma pack(push, 1)
struct CriteriaFormBuffer {
    char code[6];
    char title[30];
    unsigned char settings[kCriteriaFormBytes];   // the record from its activity order
};
#pragma pack(pop)
static_assert(sizeof(CriteriaFormBuffer) == 76);

unsigned char* settings_of(ReportCriteria& c) { return reinterpret_cast<unsigned char*>(&c.activity_order); }

bool no_printer_device(char d) { return d == ' ' || d == '\0' || d == kToScreen || d == kToMail; }

// PARM.SYS holds the record (a device's "x" record, a printer's "P").
// Only its being there counts, so a longer one is read for its head.
bool parm_has(int parm, const char* operation, const char* key) {
    PrinterRecord record{};
    return check_file_error(operation, parm, read_stored(parm, KeyText(key), &record, sizeof record, true)) == 0;
}

struct CriteriaForm {
    int p6;
    int parm;
    const SystemParameters& parameters;
    const FieldDictionary& dictionary;
    ReportCriteria& c;
    CriteriaFormBuffer& buffer;
    unsigned char** records;
    int field = kOrderField;

    char device() const { return buffer.settings[1] == 0 ? ' ' : static_cast<char>(buffer.settings[1]); }
    char* printer_code() { return reinterpret_cast<char*>(buffer.settings + 2); }
    char* output_file() { return reinterpret_cast<char*>(buffer.settings + 8); }
    void settings_to_record() { std::memcpy(settings_of(c), buffer.settings, sizeof buffer.settings); }

    // The criterion editor in place of the form's next field.
    uint16_t conditions() {
        settings_to_record();
        const uint16_t key = edit_report_criterion(c, dictionary, kDeskCriteriaFieldLimit);
        std::memcpy(buffer.settings, settings_of(c), sizeof buffer.settings);
        return key;
    }

    KeyResult leave(uint16_t&) { return KeyResult::kLeave; }
    KeyResult to_order(uint16_t&) {
        field = kOrderField;
        return KeyResult::kStay;
    }
    // F2: the stored record deleted, the form back at the defaults; the
    // conditions stay in the buffer but count for nothing without an expression.
    KeyResult back_to_defaults(uint16_t&) {
        delete_report_criteria(p6, c);
        ConditionLine kept[kConditionLines];
        std::memcpy(kept, c.conditions, sizeof kept);
        char code[7] = {};
        std::memcpy(code, c.key + 1, 6);
        preset_report_criteria(c, code);
        std::memcpy(c.conditions, kept, sizeof kept);
        std::memcpy(buffer.settings, settings_of(c), sizeof buffer.settings);
        clear_form_fields(kOrderField);
        paint_form_values(kOrderField, kCopiesField, records);
        // The blank expression shown, so the screen does not keep the old one.
        show_report_criteria(c.expression, c.conditions, 0, dictionary);
        field = kOrderField;
        return KeyResult::kStay;
    }
    KeyResult store(uint16_t&) {
        settings_to_record();
        store_report_criteria(p6, c);
        return KeyResult::kLeave;
    }
};

template <auto Action>
constexpr auto act = member_action<CriteriaForm, Action>;

constexpr KeyRow<CriteriaForm> kCriteriaFormKeys[] = {
    {.key = keys::kEsc, .action = act<&CriteriaForm::leave>},
    {.key = keys::kHome, .action = act<&CriteriaForm::to_order>},
    {.key = keys::kF2, .action = act<&CriteriaForm::back_to_defaults>},
    {.key = keys::kF10, .action = act<&CriteriaForm::store>},
};

// After the device field; false when the device has no "x" record and is
// typed again. The fields the device does not use are cleared, and a
// printer port without a printer code takes the port's default printer.
bool device_left(CriteriaForm& f) {
    const RunSettings& rs = run_settings();
    const char d = f.device();
    const char key[3] = {'x', d, 0};
    if (d != ' ' && !parm_has(f.parm, "read 3", key)) return false;
    if (no_printer_device(d)) {
        std::memset(f.printer_code(), ' ', 6);
        write_text_at(kBlankRow, kPrinterColumn, rs.data_colour, "      ", 0);
    }
    if (d != kToFile) {
        std::memset(f.output_file(), ' ', 30);
        write_text_at(kBlankRow, kFileColumn, rs.data_colour, "                              ", 0);
    }
    if (d >= '1' && d <= '3' && blank_or_zero(f.printer_code(), 6)) {
        std::memcpy(f.printer_code(), f.parameters.default_printers[d - '1'], 6);
        paint_form_values(kPrinterField, kPrinterField, f.records);
    }
    return true;
}

// A device that prints nothing (blank, S, E) clears the code as it is left,
// so the cursor that came back to it on the way up is not held there.
bool printer_known(CriteriaForm& f) {
    if (no_printer_device(f.device())) return true;
    char key[8] = {kPrinterKeyLetter};
    std::memcpy(key + 1, f.printer_code(), 6);
    return parm_has(f.parm, "read 4", key);
}

// The key the form goes on with after field `index` was left with `key`:
// the criterion editor's key where it opens in place of the next field.
// Sets f.field to the next field.
uint16_t move_on(CriteriaForm& f, const std::vector<FormField*>& fields, int index, uint16_t key) {
    bool ends = false;
    uint16_t moved = key;
    int next = next_field_index(fields, kOrderField, kCopiesField, index, &moved, eurochar_set(), &ends);
    if (ends) {
        f.field = index;
        return 0;
    }
    const char d = f.device();
    if (index == kDeviceField && next == kPrinterField && no_printer_device(d)) {
        f.field = kOrderField;
        return f.conditions();
    }
    if (index == kPrinterField && next == kFileField && d != kToFile) next = kCopiesField;
    if (index == kCopiesField && key != keys::kHome) {
        if (next == kFileField && d != kToFile) next = kPrinterField;
        if (next == kOrderField) {
            f.field = kOrderField;
            return f.conditions();
        }
    }
    f.field = next;
    return 0;
}

}  // namespace

void edit_report_criteria(int control_handle, int parm_handle, const SystemParameters& parameters,
                          const DefinitionHeader& header, const FieldDictionary& dictionary,
                          ReportCriteria& criteria) {
    const RunSettings& rs = run_settings();
    int p6 = 0;
    if (check_file_error("open p6.dat", 0, open_file(&p6, join_path(rs.definitions_dir, "P6.DAT"), kModeNormal)) != 0)
        return;
    char code[7] = {};
    std::memcpy(code, header.code, 6);
    check_file_error("read 1", p6, read_report_criteria(p6, code, criteria));
    if (read_dialog_form(control_handle, "OPFM39", "read 2") != 0) {
        close_file(p6);
        return;
    }
    draw_form();
    CriteriaFormBuffer buffer{};
    std::memcpy(buffer.code, header.code, sizeof buffer.code);
    std::memcpy(buffer.title, header.title, sizeof buffer.title);
    std::memcpy(buffer.settings, settings_of(criteria), sizeof buffer.settings);
    unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(&buffer), nullptr, nullptr, nullptr};
    paint_form_values(kCodeField, kCopiesField, records);
    if (!blank_or_zero(criteria.expression, sizeof criteria.expression))
        show_report_criteria(criteria.expression, criteria.conditions, 0, dictionary);

    CriteriaForm form{.p6 = p6, .parm = parm_handle, .parameters = parameters, .dictionary = dictionary,
                      .c = criteria, .buffer = buffer, .records = records};
    const std::vector<FormField*> fields = form_fields(current_form());
    if (fields.size() <= kCopiesField) {
        close_file(p6);
        return;
    }
    for (;;) {
        const int index = form.field;
        FormField* f = fields[static_cast<size_t>(index)];
        uint16_t key = edit_form_field(f, records, f->row, f->column, 0);
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        // A device or printer that PARM.SYS does not know is typed again.
        if ((index == kDeviceField && !device_left(form)) || (index == kPrinterField && !printer_known(form))) {
            if (key != keys::kEsc) continue;
        }
        KeyResult r = dispatch_key<CriteriaForm>(form, kCriteriaFormKeys, key);
        if (r == KeyResult::kNotMine) {
            key = move_on(form, fields, index, key);
            if (key == 0) continue;
            // The criterion editor ended with Esc, F10 or Home.
            r = dispatch_key<CriteriaForm>(form, kCriteriaFormKeys, key);
        }
        if (r == KeyResult::kLeave) break;
    }
    close_file(p6);
}

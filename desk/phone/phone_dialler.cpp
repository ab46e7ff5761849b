// dial_record_phone: the rep's dialling data, the modem (found once a run,
// remembered in the desk settings), the number and its dial type, the dial
// command sent in pieces with its echo on the message line, and the
// hang-up. Rows 22 and 23 are put back on every way out.
#include "desk/phone/phone_dialler.h"

#include <cstring>
#include <string>

#include "desk/desk_settings.h"
#include "desk/phone/dial_string.h"
#include "desk/phone/modem_line.h"
#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_layout.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/environment.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

constexpr int kMessageRow = 22;
constexpr int kMessageColumn = 2;
constexpr size_t kPhoneOffset = offsetof(CompanyRecord, phone);
constexpr size_t kDialTypeOffset = offsetof(CompanyRecord, dial_type);
static_assert(kPhoneOffset == offsetof(ContactRecord, phone) && kDialTypeOffset == offsetof(ContactRecord, dial_type));
// The form engine edits the record from the byte after its length word.
constexpr size_t kFormRecordStart = 2;
constexpr int kRecordSelector = 1;
constexpr int kInitialsWidth = 3;

// Rows 22 and 23 as the caller had them, back whatever way the call ends.
class SavedMessageRows {
public:
    SavedMessageRows() { save_screen_area(&saved_, 0, kMessageRow, 2, kScreenColumns); }
    ~SavedMessageRows() { restore(); }
    void restore() {
        restore_screen_area(saved_);
        saved_ = nullptr;
    }
private:
    uint16_t* saved_ = nullptr;
};

// Closes the line once the modem has hung up.
class OpenLine {
public:
    dev::SerialPort port;
    ~OpenLine() { port.close(); }
};

bool read_rep(int code_handle, const char* initials, RepRecord& rep) {
    std::memset(&rep, 0, sizeof rep);
    const std::string code(initials, strnlen(initials, kInitialsWidth));
    return check_file_error("read", code_handle,
                            read_code(code_handle, static_cast<char>(CodeTable::AccountReps), code, rep)) == 0;
}

// Esc (false) or one of '1' to '6'.
bool ask_dial_type(char* type) {
    for (;;) {
        const uint16_t key = show_message_box(kMsgDialTypeQuestion);
        if (key == keys::kEsc) return false;
        if (key < 0x100 && is_askable_dial_type(static_cast<char>(key))) {
            *type = static_cast<char>(key);
            return true;
        }
    }
}

// The phone field under the cursor when it is not the record's main phone.
const FormField* other_phone_field(int field_left) {
    FormDefinition* form = current_form();
    if (form == nullptr || field_left < 0) return nullptr;
    const std::vector<FormField*> fields = form_fields(form);
    if (static_cast<size_t>(field_left) >= fields.size()) return nullptr;
    const FormField* f = fields[static_cast<size_t>(field_left)];
    if (f->type != kPhone && f->type != kInternationalPhone) return nullptr;
    if (f->record_number != kRecordSelector) return nullptr;
    if (f->value_offset == kPhoneOffset - kFormRecordStart) return nullptr;
    if (kFormRecordStart + f->value_offset + kPhoneChars > kRecordBufferSize) return nullptr;
    return f;
}

// The modem on its port, found first when the run has none yet.
bool modem_on_line(dev::SerialPort& line) {
    DeskSettings& desk = desk_settings();
    if (desk.modem_ready == 1) {
        // A port that has gone away is looked for again rather than dialled blind.
        if (line.open(desk.modem_port)) return true;
        desk.modem_ready = 0;
    }
    std::string why;
    if (find_modem(line, desk, &why) == kNoModemPort) {
        if (!why.empty()) show_message_box(kMsgPlainText, why.c_str());
        show_message_box(kMsgNoModem);
        return false;
    }
    desk.modem_ready = 1;
    return true;
}

}  // namespace

void dial_record_phone(int code_handle, const unsigned char* record, int field_left, size_t owner_offset) {
    SavedMessageRows rows;
    const RunSettings& rs = run_settings();

    RepRecord rep;
    if (!read_rep(code_handle, rs.user_code, rep) &&
        !read_rep(code_handle, reinterpret_cast<const char*>(record + owner_offset), rep)) {
        show_message_box(kMsgNoDiallingDetails);
        return;
    }

    OpenLine line;
    if (!modem_on_line(line.port)) return;

    char number[kPhoneChars + 1] = {};
    std::memcpy(number, record + kPhoneOffset, kPhoneChars);
    char kind = dos::environment_has("EUROPHON") ? kPhoneKindInternational : kPhoneKindNational;
    char dial_type = static_cast<char>(record[kDialTypeOffset]);
    if (const FormField* f = other_phone_field(field_left)) {
        std::memset(number, ' ', kPhoneChars);
        std::memcpy(number, record + kFormRecordStart + f->value_offset, kPhoneChars);
        kind = f->type == kPhone ? kPhoneKindNational : kPhoneKindInternational;
        if (!ask_dial_type(&dial_type)) return;
    }
    if (is_blank(number, 10)) return;
    if (!is_known_dial_type(dial_type) && !ask_dial_type(&dial_type)) return;

    const DialString whole = build_dial_string(rep, number, kind, dial_type);
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    const int shown = show_message_at(kMessageRow, kMessageColumn, rs.prompt_colour, kMsgDialling);
    set_cursor(0, kMessageRow, shown + 3);

    const std::vector<DialString> pieces = dial_pieces(whole);
    bool going_on = true;
    for (size_t i = 0; going_on && i < pieces.size(); ++i) {
        going_on = send_to_modem(line.port, pieces[i], true) == 0 && wait_for_modem_answer(line.port) == '0';
        if (going_on && i + 1 == pieces.size()) {
            while (key_available()) get_key();
            show_message_box(kMsgPickUpHandset);
        }
    }
    rows.restore();
    hang_up_modem(line.port);
}

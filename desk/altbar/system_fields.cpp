// The system-field forms: CMPSYS painted from the company; SYSTEM edited
// on the contact's company number with its name beside it.
#include "desk/altbar/system_fields.h"

#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"

namespace {

// The form engine's buffers: 0 a text of the screen's, 1 the record from
// the byte after its length word.
constexpr int kRecordBuffer = 1;
constexpr int kRecordStart = 2;

}  // namespace

void show_company_system_fields(int control_handle, const CompanyRecord& company) {
    if (read_dialog_form(control_handle, "CMPSYS") != 0) return;
    // The form only shows: a copy keeps the engine's hands off the record.
    CompanyRecord shown = company;
    unsigned char* records[kFormRecords] = {};
    records[kRecordBuffer] = reinterpret_cast<unsigned char*>(&shown) + kRecordStart;
    draw_form();
    paint_form_values(0, 0, records);
    show_message_box(kMsgPressAnyKey);
}

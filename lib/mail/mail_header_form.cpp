// The "EMAIL " form over the mail header: F2 clears it and starts again at
// the first field, F9 sends, Esc leaves. Form, screen and active key are
// put back afterwards.
#include <cstdint>

#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/forms/saved_dialog.h"
#include "lib/mail/mail_queue.h"
#include "platform/keyboard/key_codes.h"

namespace {
constexpr int kF9Index = 8;
}

uint16_t edit_mail_header_form(MailHeaderRecord& header) {
    const SavedDialog saved;
    const DialogFile control("CONTROL.SYS", false);
    uint16_t key = keys::kEsc;
    if (control.handle() != 0 && read_form(control.handle(), "EMAIL ") == 0) {
        set_form_active_key(kF9Index);
        draw_form();
        unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(&header), nullptr, nullptr, nullptr};
        paint_form_values(0, 0, records);
        int start = 0;
        for (;;) {
            int current = 0, next = 0;
            key = edit_form(0, 0, start, &current, &next, records);
            if (key == keys::kEsc || key == keys::kF9) break;
            start = next;
            if (key == keys::kF2) {
                clear_record_fields(0, 0, records);
                clear_form_fields(0);
                start = 0;
            }
        }
    }
    return key;
}

// Screen records, key labels and phone styles of the desk's record screens.
#include "desk/screens/screen_pages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "desk/desk_settings.h"
#include "lib/dictionary/field_types.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"

namespace {

// Prepares the form engine's current form for the record screens: it reads a page from the desk
// volume, then changes key labels, help ids and phone field types in place. These changes last
// until the next page is read, so they have to be made again after each read. The remaining
// helpers find fields by their buffer number and write directly to the screen.
constexpr uint8_t kBufferFullName = 0;
constexpr uint8_t kBufferCount = 2;

int first_field_of_buffer(uint8_t buffer) {
    const std::vector<FormField*> fields = form_fields(current_form());
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->record_number == buffer) return static_cast<int>(i);
    return -1;
}

// Keys count from 1. Null stands for no form or a key out of range, and the callers rely on that
// one test.
char* label_of(int key) {
    FormDefinition* form = current_form();
    return form != nullptr && key >= 1 && key <= kFormKeys ? form->key_labels[key - 1] : nullptr;
}

}  // namespace

// Two characters of the kind, then the database name padded or cut to ten: "41" and "SALES" give
// "41SALES" and five blanks.
KeyText desk_volume_key(const char* kind) {
    char key[kVolumeKeyLength + 1];
    std::snprintf(key, sizeof key, "%2.2s%-10.10s", kind, run_settings().database_name);
    return KeyText(std::string_view(key, kVolumeKeyLength));
}

int16_t read_desk_page(int volume_handle, const char* kind) {
    const KeyText key = desk_volume_key(kind);
    const int16_t st = read_screen_form(volume_handle, key.c_str());
    if (st != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "FE: %d <%s>", st, key.c_str());
        show_message_box(kMsgPlainText, text);
    }
    return st;
}

// A missing form counts as empty too.
bool desk_page_empty() {
    const FormDefinition* form = current_form();
    return form == nullptr || form->length <= kEmptyPageBytes;
}

// A null argument leaves that part as it is, an empty string zeroes it, and other text replaces
// it. A label found also proves that the form exists and the key is in range for the help id.
void set_key_label(int key, const char* label, const char* help_id) {
    char* at = label_of(key);
    if (at == nullptr) return;
    FormDefinition* form = current_form();
    if (label != nullptr) {
        if (*label == '\0') std::memset(at, 0, kFormLabelWidth);
        else put_text(at, kFormLabelWidth, label);
    }
    if (help_id != nullptr) {
        char* help = form->help_ids[key - 1];
        if (*help_id == '\0') std::memset(help, 0, kFormHelpIdWidth);
        else put_text(help, kFormHelpIdWidth, help_id);
    }
}

// A label that does not exist counts as blank, so kLabelShown refuses its key.
bool key_label_blank(int key) {
    const char* at = label_of(key);
    return at == nullptr || field_is_blank(at, kFormLabelWidth);
}

bool key_label_begins(int key, const char* text) {
    const char* at = label_of(key);
    return at != nullptr && std::strncmp(at, text, std::strlen(text)) == 0;
}

// Only two characters are compared, so "USA" is not international, nor is a blank country; "FR"
// is.
bool international_country(const char* country) {
    return !(field_is_blank(country, 2) || std::memcmp(country, "US", 2) == 0 || std::memcmp(country, "CN", 2) == 0);
}

void apply_phone_fields(bool international) {
    for (FormField* f : form_fields(current_form())) {
        // International fields go back to the plain type first, so repeated calls give the same
        // result and a change back to a domestic country takes effect.
        if (f->type == kScreenInternationalPhone) f->type = kPhone;
        if (international && f->type == kPhone) f->type = kScreenInternationalPhone;
    }
}

int record_count_field() {
    const int at = first_field_of_buffer(kBufferCount);
    // Field 0 stands in when the page has no count field; full_name_field passes the -1 on
    // instead.
    return at < 0 ? 0 : at;
}
int full_name_field() { return first_field_of_buffer(kBufferFullName); }

void show_screen_title(int column, const char* title) {
    write_text_at(1, column, run_settings().frame_colour, title, 0);
}

bool modem_present() { return desk_settings().option_words[kOptionModemPresent] == 1; }

void blank_columns(int row, int column, int count) {
    // A negative count is taken as 0, since converted to size_t it would ask for a huge string.
    std::string blanks(static_cast<size_t>(count > 0 ? count : 0), ' ');
    write_text_at(row, column, run_settings().data_colour, blanks.c_str(), 0);
}

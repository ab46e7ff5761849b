// Reading a form record into the form block, from CONTROL.SYS or from a
// record screen of VOLUME.SYS, and the key bar's view of the form held.
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"

namespace {

// In a VOLUME.SYS record these 12 key bytes stand between the length word and the rest of the
// form.
constexpr size_t kScreenKeyBytes = 12;
constexpr size_t kVolumeRecordBytes = 8192;

// Kept outside the form block, so reading another form does not change it; form_key_bar hands it
// to the key bar.
int g_active_key = -1;

KeyBarForm form_key_bar() {
    KeyBarForm bar;
    const FormDefinition* form = current_form();
    bar.held = form != nullptr;
    // Points at the first of ten 12-character labels lying back to back in the block itself, so a
    // newly read form changes the labels without another call.
    bar.labels = form ? form->key_labels[0] : nullptr;
    bar.active_key = g_active_key;
    return bar;
}

// A form whose field area does not lie inside the block, or that holds
// more fields than the editor keeps, is not used.
bool usable_form(FormDefinition* form) {
    // The length word must cover at least the header and may not exceed the block.
    if (form->length < kFormHeaderBytes || form->length > kFormBlockBytes) return false;
    const size_t first = kFormHeaderBytes + form->first_field_offset;
    // An offset of 1000 with 3000 bytes of entries ends at 232 + 1000 + 3000 = 4232 and just fits;
    // one byte more is refused.
    if (first > kFormBlockBytes || first + form->fields_size > kFormBlockBytes) return false;
    if (form_fields(form).size() > static_cast<size_t>(kMaxFormFields)) {
        std::fprintf(stderr, "form %.6s has more than %d fields and is not used\n", form->form_id, kMaxFormFields);
        return false;
    }
    return true;
}

int16_t checked(int16_t status, unsigned char* block) {
    if (status == 0 && !usable_form(reinterpret_cast<FormDefinition*>(block))) {
        // The zeroed block still counts as a held form for current_form, but its fields_size of 0
        // gives an empty field list.
        std::memset(block, 0, kFormBlockBytes);
        return kDamagedRecord;
    }
    return status;
}

}  // namespace

void install_form_key_bar() { set_key_bar_source(form_key_bar); }

void set_form_active_key(int key_index) { g_active_key = key_index >= 0 && key_index < kFormKeys ? key_index : -1; }

int form_active_key() { return g_active_key; }

int16_t read_form(int control_handle, const char* form_id) {
    unsigned char* block = run_settings().form_block;
    if (block == nullptr) return kNoWorkBuffer;
    install_form_key_bar();
    // Reading into a buffer of its own keeps the form already held intact when the read fails.
    std::vector<unsigned char> record(kFormBlockBytes, 0);
    const int16_t st = read_record(control_handle, form_id, record.data(), kFormBlockBytes);
    if (st != 0) return st;
    std::memcpy(block, record.data(), kFormBlockBytes);
    return checked(st, block);
}

int16_t read_screen_form(int volume_handle, const char* key) {
    unsigned char* block = run_settings().form_block;
    if (block == nullptr) return kNoWorkBuffer;
    install_form_key_bar();
    std::vector<unsigned char> record(kVolumeRecordBytes, 0);
    const int16_t st = read_record(volume_handle, key, record.data(), kVolumeRecordBytes);
    if (st != 0) return st;
    uint16_t length = 0;
    std::memcpy(&length, record.data(), 2);
    // The first test must come first: the subtraction is unsigned and would wrap round for a
    // length under 12. Accepted lengths run from 244 to 4244.
    if (length < kScreenKeyBytes + kFormHeaderBytes || length - kScreenKeyBytes > kFormBlockBytes)
        return kDamagedRecord;
    // A shorter form would otherwise leave the tail of the previous one behind it.
    std::memset(block, 0, kFormBlockBytes);
    // A record of length 1012 copies 998 bytes from offset 14 to offset 2, and the length word
    // then becomes 1000, so usable_form sees the length without the key.
    std::memcpy(block + 2, record.data() + 2 + kScreenKeyBytes, length - kScreenKeyBytes - 2);
    const uint16_t form_length = static_cast<uint16_t>(length - kScreenKeyBytes);
    std::memcpy(block, &form_length, 2);
    return checked(0, block);
}

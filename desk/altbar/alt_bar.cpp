// The bar's loop over the form block: labels and help ids written over the
// page's, F9 made the highlighted key, the keys read until one ends it.
#include "desk/altbar/alt_bar.h"

#include <cstring>

#include "desk/screens/screen_pages.h"
#include "lib/dos/run_dos_command.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kF9Index = 8;

bool offered(const AltBarKey& k, bool record_shown) {
    switch (k.offer) {
        case BarOffer::kAlways: return true;
        case BarOffer::kRecordShown: return record_shown;
        case BarOffer::kDosCommands: return run_settings().dos_commands_allowed;
    }
    return false;
}

void fill_labels(const AltBar& bar, bool record_shown) {
    for (int k = 0; k < kFormKeys; ++k) {
        const AltBarKey& key = bar.keys[k];
        const bool shown = key.label != nullptr && offered(key, record_shown);
        set_key_label(k + 1, shown ? key.label : "", shown && key.help_id ? key.help_id : "");
    }
}

// The keys that end the bar's loop for the caller to act on.
bool is_function(const AltBar& bar, uint16_t key, bool record_shown) {
    const int n = key_difference(key, keys::kF1);
    if (n < 1 || n >= kF9Index) return false;   // F2 to F8
    const AltBarKey& k = bar.keys[n];
    return k.label != nullptr && offered(k, record_shown) && k.help_id != nullptr;
}

}  // namespace

KeptPage::KeptPage() : active_key_(form_active_key()) {
    if (const FormDefinition* form = current_form()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(form);
        block_.assign(bytes, bytes + kFormBlockBytes);
    }
}

void KeptPage::put_back(bool draw) {
    if (FormDefinition* form = current_form(); form != nullptr && block_.size() == kFormBlockBytes) {
        std::memcpy(form, block_.data(), kFormBlockBytes);
        if (draw) draw_form();
    }
    set_form_active_key(active_key_);
    draw_key_bar();
}

uint16_t choose_alt_bar_function(const AltBar& bar, bool record_shown, KeptPage& page) {
    fill_labels(bar, record_shown);
    set_form_active_key(kF9Index);
    draw_key_bar();
    for (;;) {
        uint16_t key = get_key();
        if (key == keys::kF1) key = keys::kShiftF1;
        if (is_shift_function_key(key)) {
            const int n = key_difference(key, keys::kShiftF1);
            const AltBarKey& k = bar.keys[n];
            if (k.help_id != nullptr && k.label != nullptr && offered(k, record_shown)) show_help(k.help_id);
            continue;
        }
        if (key == keys::kF4) {
            if (run_settings().dos_commands_allowed) run_dos_command("", "", 0);
            show_screen_title(bar.title_column, bar.title);
        }
        if (key == keys::kF9 || key == keys::kEsc || key == keys::kF4) {
            page.put_back(false);
            return keys::kF9;
        }
        if (is_function(bar, key, record_shown)) return key;
    }
}

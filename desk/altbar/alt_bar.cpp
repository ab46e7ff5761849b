// The bar's labels and help over the form block, F9 made the highlighted
// key, the conditions its rows read and the actions every bar shares.
#include "desk/altbar/alt_bar.h"

#include <cstring>

#include "desk/desk_frame.h"
#include "desk/options/preferences.h"
#include "desk/screens/screen_pages.h"
#include "lib/dos/run_dos_command.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"

namespace {

// Lays a bar's labels over the current form and brings the page back when the bar ends. KeptPage
// must copy the form block before show_bar_labels writes into it, which holds because the copy is
// made while AltBarState is constructed. An ending action puts the page back, sets `result` and
// returns kLeave, on which run_alt_bar hands `result` to the screen. Functions that drew over the
// page end through function_done, which redraws it; the others end through leave_bar, which
// restores the block without drawing the form.
constexpr int kF9Index = 8;

}  // namespace

// Without a current form block_ stays empty; put_back sees that by its size and then restores just
// the highlighted key.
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
    // The highlighted key is set before the bar is drawn, so the drawing already shows it.
    set_form_active_key(active_key_);
    draw_key_bar();
}

// A need that is not listed here counts as unmet.
bool AltBarState::check(uint32_t need, uint16_t) const {
    switch (need) {
        case key_needs::kRecordShown: return record_shown;
        case key_needs::kDosAllowed: return run_settings().dos_commands_allowed;
        default: return false;
    }
}

KeyResult AltBarState::function_done(uint16_t key) {
    page.put_back(true);
    // The screen decides what it gets back: F3 on the contact bar (kEnter) ends as Enter, on the
    // company bar (kItsKey) as F3 itself.
    result = screen.function_end == BarEnd::kEnter ? keys::kEnter : key;
    return KeyResult::kLeave;
}

KeyResult AltBarState::edit_preferences(uint16_t& key) {
    ::edit_preferences();
    draw_desk_frame(screen.frame_title);
    show_screen_title(screen.title_column, screen.title);
    return function_done(key);
}

KeyResult AltBarState::run_dos_commands(uint16_t& key) {
    run_dos_command("", "", 0);
    return leave_bar_with_title(key);
}

KeyResult AltBarState::leave_bar(uint16_t&) {
    page.put_back(false);
    result = keys::kF9;
    return KeyResult::kLeave;
}

KeyResult AltBarState::leave_bar_with_title(uint16_t& key) {
    show_screen_title(screen.title_column, screen.title);
    return leave_bar(key);
}

// The second F4 row has neither condition nor label: it takes the key where DOS commands are not
// allowed, so F4 then just rewrites the title and ends the bar.
const KeyRow<AltBarState> kSharedBarKeys[5] = {
    {.key = keys::kF1, .label = "Help        ", .help = "FK-301"},
    {.key = keys::kF2, .action = member_action<AltBarState, &AltBarState::edit_preferences>, .label = "Preferences ",
     .help = "FK-325"},
    {.key = keys::kF4, .action = member_action<AltBarState, &AltBarState::run_dos_commands>, .label = "DOS Commands",
     .help = "FK-003", .when = key_needs::kDosAllowed},
    {.key = keys::kF4, .action = member_action<AltBarState, &AltBarState::leave_bar_with_title>},
    {.key = keys::kEsc, .action = member_action<AltBarState, &AltBarState::leave_bar>},
};

void show_bar_labels(const BarLabel (&labels)[kFormKeys]) {
    for (int k = 0; k < kFormKeys; ++k) {
        const BarLabel& l = labels[k];
        // Keys count from 1 here but from 0 in kF9Index. A key that is not offered gets empty
        // texts, so the page's own label does not show through.
        set_key_label(k + 1, l.label != nullptr ? l.label : "", l.label != nullptr && l.help != nullptr ? l.help : "");
    }
    set_form_active_key(kF9Index);
    draw_key_bar();
}

bool show_bar_help(const BarLabel (&labels)[kFormKeys], uint16_t key) {
    // F1 is treated as Shift-F1 and so reaches labels[0]; Shift-F3 reaches labels[2]. A shift key
    // without help still returns true, which keeps it from the bar's actions.
    if (key == keys::kF1) key = keys::kShiftF1;
    if (!is_shift_function_key(key)) return false;
    const BarLabel& l = labels[key_difference(key, keys::kShiftF1)];
    if (l.label != nullptr && l.help != nullptr) show_help(l.help);
    return true;
}

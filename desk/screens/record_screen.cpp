// The shared turn and keys of the desk's record screens.
#include "desk/screens/record_screen.h"

#include <strings.h>

#include <string>

#include "desk/desk_frame.h"
#include "desk/phone/phone_dialler.h"
#include "desk/screens/record_browse.h"
#include "desk/screens/screen_pages.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/rights/record_rights.h"
#include "lib/settings/run_settings.h"
#include "lib/records/record_text.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/record_ids/record_id.h"
#include "tasks/steps/delete_steps.h"

namespace {

// Drives a record screen turn by turn: run() refreshes the top line, edits the form, reads a
// number entered in the number field, calls the side's hooks and then acts on the key. shown_
// holds the record on screen and saved_ its counterpart for later checks, so start_screen must
// have allocated both before run(). pending_ carries a number chosen in the match list into the
// next turn, which takes it as if it had been typed. ix_.left is the field the editor was left at,
// 0 being the number field, and page_state_ is 0 on the main page. The record lock is found by the
// number in shown_, so it is released before that number is changed.
constexpr int kNumberRow = 4;
constexpr int kNumberColumn = 13;
constexpr size_t kNameAt = offsetof(CompanyRecord, address_block);
constexpr size_t kNameSize = sizeof(AddressBlock::company_name);
constexpr size_t kPhoneAt = offsetof(CompanyRecord, phone);
static_assert(kPhoneAt == offsetof(ContactRecord, phone));
constexpr int kExtraDefaultsFrom = 4;
constexpr size_t country_of(DeskSide side) {
    return side == DeskSide::kCompanies ? offsetof(CompanyRecord, country) : offsetof(ContactRecord, country);
}

}  // namespace

void RecordScreen::show_frame(const char* frame_title, int title_column, const char* title) {
    set_form_active_key(-1);
    draw_desk_frame(frame_title);
    show_screen_title(title_column, title);
}

void RecordScreen::show_no_memory() { show_message_box(kMsgNoMemory); }

// Reading a page replaces the form block together with its labels and field types. Label changes
// therefore follow the read and come before draw_form, and the phone style in force is applied
// again afterwards.
void RecordScreen::load_page(const char* kind, bool empty_bar) {
    read_desk_page(handles_[kDeskVolume], kind);
    if (empty_bar) {
        show_empty_bar();
    } else if (std::strcmp(kind, side_.pages[0]) == 0) {
        if (side_.main_f3_label != nullptr) set_key_label(3, side_.main_f3_label, side_.main_f3_help);
        set_key_label(7, "            ");
    } else if (std::strcmp(kind, side_.page_without_f2_f6) == 0) {
        set_key_label(2, "            ");
        set_key_label(6, "            ");
    }
    // The blank label also turns F8 off: its row needs kLabelShown, which check() refuses for a
    // blank label.
    if (!modem_present()) set_key_label(8, "            ");
    draw_form();
    apply_phone_fields(international_);
}

// Leaves page_state_ and the screen alone; the callers draw the key bar themselves. It also brings
// back the page's own labels after the empty screen's bar.
void RecordScreen::reload_main_page() {
    read_desk_page(handles_[kDeskVolume], side_.pages[0]);
    if (side_.main_f3_label != nullptr) set_key_label(3, side_.main_f3_label, side_.main_f3_help);
    set_key_label(7, "            ");
    if (!modem_present()) set_key_label(8, "            ");
}

// The result stays in international_ so that load_page can give the next page the same style
// without looking at the country again.
void RecordScreen::apply_phone_style() {
    international_ = international_country(reinterpret_cast<const char*>(shown_) + country_of(side_.side));
    apply_phone_fields(international_);
}

void RecordScreen::refresh_top() {
    refresh_count();
    const int count_field = record_count_field();
    paint_form_values(count_field, count_field, records_);
    // The labels are tested before they are set, so the key bar is redrawn only on a turn that
    // changed one.
    bool changed = false;
    if (ix_.left == 0) {
        if (!key_label_begins(7, "Find") && !shown_present()) {
            set_key_label(7, side_.find_label);
            changed = true;
        }
    } else {
        if (!key_label_blank(7)) {
            set_key_label(7, "            ");
            changed = true;
        }
        if (!key_label_blank(8) && !modem_present()) {
            set_key_label(8, "            ");
            changed = true;
        }
    }
    if (changed) draw_key_bar();
}

// The number field was just left on the main page.
void RecordScreen::at_number_field() {
    char* number = reinterpret_cast<char*>(shown_) + kRecordNumberOffset;
    // Esc on a number blanks it and is used up here. Left in key_, it would reach empty_or_leave
    // with no number shown and end the loop.
    if (key_ == keys::kEsc && shown_present()) {
        std::memset(number, ' ', kRecordIdSize);
        key_ = 0;
    } else if (key_ == keys::kF3) {
        // The key becomes Enter so that F3 is not acted on again later in this turn. When no
        // number could be drawn and the field is still blank, the test below keeps the user on it.
        next_number(true);
        key_ = keys::kEnter;
        ix_.next = 1;
    } else if (shown_present()) {
        normalize_record_id(number, kNumberRow, kNumberColumn);
    }
    if (!shown_present()) {
        ix_.next = 0;
        return;
    }
    // The lock comes before the read, so the record is not read while another holder has it.
    // Without the lock the number is blanked in both buffers and on the screen, and the user stays
    // on the number field.
    if (!take_shown_lock(data(), shown_number(shown_))) {
        std::memset(saved_ + 2, ' ', kRecordIdSize);
        std::memset(number, ' ', kRecordIdSize);
        blank_columns(kNumberRow, kNumberColumn, kRecordIdSize);
        ix_.next = 0;
        key_ = 0;
        return;
    }
    int start_field = 1;
    // A refused read has already released the lock in read_numbered; what remains is to blank the
    // number, drop the key and start again at the number field.
    if (!read_for_screen(&start_field)) {
        ix_.clear();
        key_ = 0;
        std::memset(number, ' ', kRecordIdSize);
        show_message_box(kMsgNotAllowedToSee);
        return;
    }
    ix_.first = 1;
    ix_.next = start_field;
    accept_read();
    // Both flags mean the number is not on file yet. prepare_new_record runs last, after
    // accept_read has taken its copies and saved_ has been marked as new.
    if (new_flag_ || copied_) {
        mark_saved_as_new(saved_, shown_, side_.owner_at);
        prepare_new_record();
    }
}

// No question is asked when there was no earlier name or when only the case differs: "ACME" typed
// over as "Acme" passes. Y keeps the new name as the one to compare with next; another answer puts
// the old name back and repaints that field.
void RecordScreen::confirm_name_change(int name_field) {
    char* name = reinterpret_cast<char*>(shown_) + kNameAt;
    if (field_is_blank(name_copy_, kNameSize) || strncasecmp(name, name_copy_, kNameSize) == 0) return;
    const uint16_t answer = show_message_box(kMsgKeepNewName);
    if (answer == 'Y' || answer == 'y') {
        std::memcpy(name_copy_, name, kNameSize);
    } else {
        std::memcpy(name, name_copy_, kNameSize);
        paint_form_values(name_field, name_field, records_);
    }
}

// release() takes the number from shown_, so it has to run before clear_from(2) wipes it; the
// other way round the lock would stay held. From an extra page the main page is loaded and drawn;
// on the main page a new key bar is enough.
void RecordScreen::empty_screen() {
    clear_form_fields(0);
    release();
    clear_from(2);
    clear_names();
    ix_.clear();
    if (page_state_ != 0) {
        main_page(true);
    } else {
        show_empty_bar();
        draw_key_bar();
    }
}

// Does not touch ix_; delete_record clears it after this call.
void RecordScreen::clear_to_empty() {
    clear_form_fields(0);
    clear_from(2);
    show_empty_bar();
    draw_key_bar();
}

bool RecordScreen::esc() {
    if (!shown_present()) return false;
    empty_screen();
    return true;
}

void RecordScreen::save_and_show_main_page() {
    save();
    main_page(false);
    paint_all();
}

// The pages go 0 to 1, 1 to 2, 2 to 1. A page without content is not shown: if page 2 is empty,
// the key pressed on page 1 saves the record and returns to the main page.
void RecordScreen::show_extra_page() {
    page_state_ = page_state_ == 1 ? 2 : 1;
    load_page(side_.pages[page_state_], false);
    if (!desk_page_empty()) {
        paint_all();
        save();
        new_flag_ = false;
        ix_.set_all(side_.extra_first_field);
        return;
    }
    save_and_show_main_page();
    page_state_ = 0;
    ix_.set_all(1);
}

// step_company_browse and step_contact_browse.
void RecordScreen::key_browse(uint16_t key) {
    // A save that does not return 0 ends the browse before the lock is released or the record
    // replaced.
    if (save() != 0) return;
    release();
    const bool found = browse(key == keys::kPgDn) != 0;
    if (ix_.left != 0) clear_form_fields(0);
    if (found) {
        // The main page may still carry the empty screen's labels, so it is read again when it is
        // the current form. Extra pages keep theirs.
        const FormDefinition* form = current_form();
        if (form != nullptr && std::memcmp(form->form_id, side_.main_form_id, sizeof form->form_id) == 0)
            reload_main_page();
        apply_phone_style();
        show_found();
        paint_all();
        draw_key_bar();
        // A first field of 0 means the browse began on the number field; editing now moves past it
        // into the record.
        if (ix_.first == 0) ix_.set_all(1);
        // saved_ must follow the record found, because the delete check takes the owner from
        // saved_.
        std::memcpy(saved_, shown_, kRecordBufferSize);
        new_flag_ = false;
        if (repositions_after_browse()) reposition_browse_key(data(), pair_);
    } else {
        // With nothing found the screen ends up empty on the main page, as after Esc, and
        // new_flag_ is set. The lock was already released above.
        clear_from(2);
        clear_names();
        std::memcpy(saved_, shown_, kRecordBufferSize);
        ix_.clear();
        new_flag_ = true;
        if (page_state_ != 0) {
            main_page(true);
        } else {
            show_empty_bar();
            draw_key_bar();
        }
    }
    // Taken on both paths, so that the name questions do not compare with the record shown before
    // the browse.
    take_name_copies();
}

bool RecordScreen::find_or_list(uint16_t& key, bool with_dialog) {
    release();
    clear_names();
    char* number = reinterpret_cast<char*>(shown_) + kRecordNumberOffset;
    if (with_dialog) {
        // With the dialog, a change of criteria drops the list's page and history, which belong to
        // the old criteria. Without it, the list opens as F7 would with changed at 0, so its place
        // is kept.
        key = enter_find_criteria(handles_, pair_, &list_.changed, key_setup(), side_.side);
    } else {
        key = keys::kF7;
        list_.changed = 0;
    }
    if (key == keys::kF7) {
        // Something typed in the number field but not yet read is dropped before the list opens.
        if (ix_.left == 0) std::memset(number, ' ', kRecordIdSize);
        if (list_.changed) list_.clear_page_and_history();
        list_.changed = 0;
        key = show_match_list(handles_, side_.side, shown_, pending_, pair_[kFindEntry], layout_, list_);
        if (key == keys::kF3) {
            next_number(false);
            std::memcpy(pending_, number, kRecordIdSize);
        }
    }
    // PgDn leaves the key as it is, and key_browse then takes it as a forward browse.
    if (key == keys::kPgDn) {
        main_page(true);
        after_find_browse();
        return true;
    }
    // The next turn finds pending_ filled, skips the editor and reads the number under its lock
    // with this Enter as its key. With no number chosen, the main page gets the empty screen's bar
    // and pending_ stays blank, so the editor runs.
    std::memcpy(pending_, number, kRecordIdSize);
    main_page(field_is_blank(pending_, kRecordIdSize));
    ix_.clear();
    key = keys::kEnter;
    return false;
}

bool RecordScreen::saved_for_f10() {
    if (save() == 0) return true;
    if (page_state_ != 0) main_page(false);
    paint_all();
    return false;
}

void RecordScreen::clear_for_new_record() {
    clear_record_fields(1, 0, records_);
    // clear_record_fields works on the form last read, so each extra page is read in turn to clear
    // its fields. That displaces the main page, which is why reload_main_page follows. A page that
    // is empty or cannot be read is passed over without a message.
    for (int p = 1; p <= 2; ++p) {
        if (read_screen_form(handles_[kDeskVolume], desk_volume_key(side_.pages[p]).c_str()) == 0 && !desk_page_empty())
            clear_record_fields(kExtraDefaultsFrom, 0, records_);
    }
    new_flag_ = true;
    const RunSettings& rs = run_settings();
    // Set after the clearing, so that a page's default cannot replace the user's code.
    if (rs.record_security) std::memcpy(shown_ + side_.owner_at, rs.user_code, 4);
    reload_main_page();
    draw_key_bar();
}

int RecordScreen::read_numbered(unsigned char* into) {
    // The number is copied out first, so the key stays intact even if `into` is the buffer it came
    // from.
    const std::string number(shown_number(shown_));
    const int16_t st = check_file_error("read", data(), read_record(data(), number.c_str(), into, kRecordBufferSize));
    if (st == 0 && !can_view_record(into, side_.owner_at)) {
        release();
        clear_from(2);
        return kRefusedToSee;
    }
    return st;
}

void RecordScreen::show_read_record(bool copy) {
    reload_main_page();
    draw_key_bar();
    apply_phone_style();
    paint_all();
    // A copy leaves copied_ set, because at_number_field tests it after the read to mark the
    // record as new; run() clears it later in the turn.
    if (copy) return;
    copied_ = false;
    ix_.last = 0;
}

// Only the first three characters decide: a fax with blanks there takes the phone's three and
// keeps the rest. Painting starts at the field after the phone, which has not changed.
void RecordScreen::fill_fax_area_code(size_t fax_offset, int phone_field) {
    char* fax = reinterpret_cast<char*>(shown_) + fax_offset;
    if (!field_is_blank(fax, 3)) return;
    std::memcpy(fax, shown_ + kPhoneAt, 3);
    paint_form_values(phone_field + 1, 0, records_);
}

bool RecordScreen::check(uint32_t need, uint16_t key) {
    switch (need) {
        case key_needs::kRecordShown: return shown_present();
        case key_needs::kMainPage: return page_state_ == 0;
        case key_needs::kSavedFirst: return save() == 0;
        // The label number is the key's distance from F1 plus one: F8 is 7 away, so label 8 is
        // tested.
        case key_needs::kLabelShown: return !key_label_blank(key_difference(key, keys::kF1) + 1);
        case record_needs::kMayDelete:
            // Only the remainder by 20 counts, so levels 3, 23 and 43 are treated alike.
            if (run_settings().access_level % 20 == kDeleteRefusedLevel) {
                show_message_box(kMsgDeleteRefused);
                return false;
            }
            // The rights are judged on saved_, so an owner typed over on the screen does not
            // change the answer.
            if (!can_change_record(saved_, side_.owner_at)) {
                show_message_box(kMsgNoChangeRights);
                return false;
            }
            return true;
        case record_needs::kDialReady:
            if (shown_present() && modem_present()) return true;
            show_message_box(kMsgDialNeedsRecord);
            return false;
        default: return false;
    }
}

// Needs that would save or show a message are not tried here; they answer false.
bool RecordScreen::holds(uint32_t need) const {
    switch (need) {
        case key_needs::kRecordShown: return shown_present();
        case key_needs::kMainPage: return page_state_ == 0;
        default: return false;
    }
}

KeyResult RecordScreen::find_records(uint16_t& key) {
    if (find_or_list(key, true)) key_browse(key);
    return KeyResult::kStay;
}

KeyResult RecordScreen::list_matches(uint16_t& key) {
    if (find_or_list(key, false)) key_browse(key);
    return KeyResult::kStay;
}

KeyResult RecordScreen::browse_records(uint16_t& key) {
    before_browse();
    key_browse(key);
    return KeyResult::kStay;
}

KeyResult RecordScreen::delete_record(uint16_t&) {
    if (delete_shown()) {
        clear_to_empty();
        ix_.clear();
    }
    return KeyResult::kStay;
}

KeyResult RecordScreen::show_next_page(uint16_t&) {
    show_extra_page();
    return KeyResult::kStay;
}

KeyResult RecordScreen::back_to_main_page(uint16_t&) {
    save_and_show_main_page();
    ix_.set_all(1);
    return KeyResult::kStay;
}

KeyResult RecordScreen::dial_phone(uint16_t&) {
    dial_record_phone(handles_[kDeskCodes], shown_, ix_.left, side_.owner_at);
    return KeyResult::kStay;
}

KeyResult RecordScreen::open_alt_bar(uint16_t&) {
    // Leaving the bar by F9 repaints nothing; any other way out repaints the record, if one is
    // shown.
    if (run_alt_bar() != keys::kF9 && shown_present()) {
        apply_phone_style();
        paint_all();
    }
    return KeyResult::kStay;
}

// After the save F10 acts as Esc: with a record shown it empties the screen, and on an empty
// screen it leaves.
KeyResult RecordScreen::save_and_leave(uint16_t& key) {
    if (!saved_to_leave()) return KeyResult::kStay;
    return empty_or_leave(key);
}

KeyResult RecordScreen::empty_or_leave(uint16_t&) { return esc() ? KeyResult::kStay : KeyResult::kLeave; }

// A save that leaves the record unsaved keeps the user on it.
const KeyRow<RecordScreen> RecordScreen::kSharedKeys[] = {
    {.key = keys::kF7, .action = member_action<RecordScreen, &RecordScreen::find_records>,
     .needs = key_needs::kMainPage | key_needs::kSavedFirst},
    {.key = keys::kAltF7, .action = member_action<RecordScreen, &RecordScreen::list_matches>,
     .needs = key_needs::kMainPage | key_needs::kSavedFirst},
    {.key = keys::kPgUp, .action = member_action<RecordScreen, &RecordScreen::browse_records>},
    {.key = keys::kPgDn, .action = member_action<RecordScreen, &RecordScreen::browse_records>},
    {.key = keys::kF2, .action = member_action<RecordScreen, &RecordScreen::delete_record>,
     .needs = key_needs::kRecordShown | key_needs::kMainPage | record_needs::kMayDelete},
    {.key = keys::kF8, .action = member_action<RecordScreen, &RecordScreen::dial_phone>,
     .needs = key_needs::kLabelShown | record_needs::kDialReady},
    {.key = keys::kF9, .action = member_action<RecordScreen, &RecordScreen::open_alt_bar>,
     .needs = key_needs::kSavedFirst},
    {.key = keys::kF10, .action = member_action<RecordScreen, &RecordScreen::save_and_leave>},
    {.key = keys::kEsc, .action = member_action<RecordScreen, &RecordScreen::empty_or_leave>},
};

// The side's own table comes first, so a side can replace a shared key; the shared rows are tried
// only on kNotMine.
KeyResult RecordScreen::act_on_key(uint16_t& key) {
    const KeyResult own = act_on_own_key(key);
    if (own != KeyResult::kNotMine) return own;
    return dispatch_key<RecordScreen>(*this, kSharedKeys, key);
}

void RecordScreen::run() {
    for (;;) {
        if (page_state_ == 0) refresh_top();
        const bool skipped = skips_editor();
        // The editor is skipped and key_ keeps its value from the last turn. Setting ix_.left to 0
        // sends a pending number through at_number_field, unless the side asked for the skip
        // itself.
        if (skipped || !field_is_blank(pending_, kRecordIdSize)) {
            std::memset(pending_, 0, sizeof pending_);
            ix_.left = 0;
        } else if (copied_) {
            key_ = keys::kEnter;
        } else {
            key_ = edit_form(ix_.first, ix_.last, ix_.next, &ix_.left, &ix_.next, records_);
        }
        if (!skipped && ix_.left == 0 && page_state_ == 0) at_number_field();
        field_hooks(&key_);
        // Cleared after the number field and the hooks have seen it but before the key is acted
        // on, so an action that sets it does so for the next turn.
        copied_ = false;
        if (act_on_key(key_) == KeyResult::kLeave) break;
        if (!shown_present()) ix_.clear();
        after_turn();
    }
}

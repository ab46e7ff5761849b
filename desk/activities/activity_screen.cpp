// The activity screen's loop: the key labels by state, the editing of the
// fields and the notes, the keys, loading and starting activities by date,
// copies, paging, deleting, the listings and the summary pass on leaving.
#include "desk/activities/activity_screen.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "desk/activities/activity_listing.h"
#include "desk/activities/activity_storage.h"
#include "desk/activities/notes_editor.h"
#include "desk/comm_block.h"
#include "desk/contact_name.h"
#include "desk/desk_services.h"
#include "desk/phone/phone_dialler.h"
#include "desk/desk_settings.h"
#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/fatal/file_error.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/steps/delete_steps.h"

using namespace keys;

namespace {

// Runs the activity screen of one contact, from the listing that opens it to the key that ends it.
// A single working activity is shared by the form, the notes editor, the listings and the storage
// calls, and a blank date in it means that no activity is shown. Each turn of the loop edits
// fields until a key comes back, then dispatches that key through a table whose conditions can
// refuse it or save first. Saves and deletions are noted along the way, so that the contact's
// follow-up summary can be brought up to date on leaving.
constexpr int kLastContactField = 4;
// The caller still finds this value in the flag when the screen could not start for lack of
// memory.
constexpr int kResultOnEntry = 3;
constexpr int kF2Index = 1;
constexpr int kF5Index = 4;
constexpr int kF6Index = 5;
constexpr int kF7Index = 6;
constexpr char kScreenHelp[] = "FL-033";
// 8 bytes for the date, 14 for code, follow-up date and follow-up code, and 11 for completed on
// and by.
constexpr size_t kSnapshotSize = 33;

// The areas the screen fills itself (row, column, width); rows 10 to 20
// are the notes window.
struct Area {
    int row;
    int column;
    int width;
};
constexpr Area kActivityAreas[] = {
    {7, 16, 10}, {7, 33, 24}, {7, 65, 14}, {8, 16, 10}, {8, 33, 22}, {8, 65, 14}, {9, 16, 10}, {9, 65, 14},
};

bool blank_date(const ActivityRecord& a) { return field_is_blank(a.activity_date); }

bool is_letter_activity(const ActivityRecord& a) {
    return std::memcmp(a.activity_code, "LTS", 3) == 0 || std::memcmp(a.activity_code, "ALS", 3) == 0;
}

bool modem_present() { return desk_settings().option_words[kOptionModemPresent] == 1; }

// The 33 characters the summary depends on: date, code, follow-up date and
// code, completed on and by.
void take_snapshot(char (&out)[kSnapshotSize], const ActivityRecord& a) {
    // The second and third copies each take several neighbouring fields at once, so they depend on
    // the order of the fields in ActivityRecord: 14 bytes from the activity code, 11 from the
    // completion date.
    const auto* bytes = reinterpret_cast<const char*>(&a);
    std::memcpy(out, bytes + offsetof(ActivityRecord, activity_date), 8);
    std::memcpy(out + 8, bytes + offsetof(ActivityRecord, activity_code), 14);
    std::memcpy(out + 22, bytes + offsetof(ActivityRecord, completed_on), 11);
}

// Holds the state of one visit to the screen. first_ is the lowest field the user may reach,
// current_ the one to edit next and end_ the one where the last form edit stopped. While no
// activity is shown they stay on the date; once one is loaded or started, first_ moves to the code
// field, so the date, being part of the key, can't be edited under a shown activity.
class ActivityScreen {
public:
    struct CodeCheck {
        char table;
        int row;
        int blank_column;     // a blank code clears blank_width columns from here
        int blank_width;
        int missing_column;   // "Not Found" goes here
    };
    ActivityScreen(DeskHandles& handles, ContactRecord& contact, const char* display_name, ActivityAltBar alt_bar,
                   void* first, void* second)
        : h_(handles), c_(contact), alt_bar_(alt_bar), first_value_(first), second_value_(second) {
        // The name is padded with blanks to its full width, and the zero byte after it comes from
        // the member's initial value. A null display name leaves it blank.
        std::memset(name_, ' ', kFullNameWidth);
        if (display_name) std::memcpy(name_, display_name, strnlen(display_name, kFullNameWidth));
    }

    // The key that ended the screen; `flag` as the interface says.
    uint16_t run(int* flag);

private:
    ActivityRecord& a() { return w_->record; }
    bool check_code(const CodeCheck& check, const char* code);
    bool shown() { return !blank_date(a()); }
    void records();
    void clear_working();
    void clear_after_key();
    void clear_display();
    void paint_contact() { paint_form_values(0, kLastContactField, recs_); }
    void set_fields(int f) { current_ = end_ = first_ = f; }
    void update_labels();
    uint16_t edit_fields();


    // true when the screen ends; *ending then holds the key.
    bool handle(uint16_t key, uint16_t* ending);

    // The conditions of the key table (see kKeys): a refused one does nothing.
    static constexpr uint32_t kOnDateField = key_needs::kScreenOwn;      // the date field was the last edited
    // A bit of its own, so that a row of kKeys can combine it with other needs.
    static constexpr uint32_t kModemPresent = key_needs::kScreenOwn << 1;

public:
    bool check(uint32_t need, uint16_t key);

private:
    // The key is kept in ending_ because an action returns only a KeyResult; handle passes it on
    // to run.
    KeyResult end_with(uint16_t key) {
        ending_ = key;
        return KeyResult::kLeave;
    }
    static const KeyRow<ActivityScreen> kKeys[];
    static KeyResult load_shown_by_date(ActivityScreen& s, uint16_t& key);
    static KeyResult show_screen_help(ActivityScreen& s, uint16_t& key);
    static KeyResult delete_shown_activity(ActivityScreen& s, uint16_t& key);
    static KeyResult leave_saved(ActivityScreen& s, uint16_t& key);
    static KeyResult start_new_activity(ActivityScreen& s, uint16_t& key);
    static KeyResult copy_shown_activity(ActivityScreen& s, uint16_t& key);
    static KeyResult open_listing(ActivityScreen& s, uint16_t& key);
    static KeyResult open_alternate_bar(ActivityScreen& s, uint16_t& key);
    static KeyResult complete_and_save(ActivityScreen& s, uint16_t& key);
    static KeyResult save_or_leave(ActivityScreen& s, uint16_t& key);
    static KeyResult abandon_or_leave(ActivityScreen& s, uint16_t& key);
    static KeyResult view_letter(ActivityScreen& s, uint16_t& key);
    static KeyResult page_activities(ActivityScreen& s, uint16_t& key);
    static KeyResult dial_contact(ActivityScreen& s, uint16_t& key);
    int save();
    void after_save();
    void load_by_date();
    void new_activity();
    void page(uint16_t key);
    void delete_shown();
    bool listing(uint16_t key, ListingStart start, uint16_t* ending);
    void packed(ActivityRecord& out) { pack_activity(out, *w_, h_[kDeskActivities]); }

    DeskHandles& h_;
    ContactRecord& c_;
    ActivityAltBar alt_bar_;
    void* first_value_;
    void* second_value_;
    char name_[kFullNameWidth + 1] = {};
    std::unique_ptr<WorkingActivity> w_;
    unsigned char* recs_[4] = {};
    int current_ = kActivityDateField;
    int end_ = kActivityDateField;
    int first_ = kActivityDateField;
    ActivityLoad load_ = ActivityLoad::kStored;   // kCopy after F6 until the copy is started
    bool is_new_ = false;
    bool summary_changed_ = false;
    bool moved_ = false;   // an activity was saved, deleted or paged to
    // The place from which PgUp and PgDn move on: the last activity saved, paged from or deleted.
    // On entry it holds just the contact's number.
    ActivityKey remembered_;
    char snapshot_[kSnapshotSize] = {};
    // Follow-up date of the last activity saved, or blanks when that one was completed; handed to
    // the summary pass on leaving.
    char last_saved_follow_up_[kFollowUpSize] = {};
    char today_[9] = {};
    char f7_label_[kFormLabelWidth] = {};
    uint16_t ending_ = 0;
};

// The form reads and writes its fields through these pointers. Two of them point into the working
// activity, so this must run after w_ is allocated and before the first painting. The contact's
// pointer skips the length field at the front of the record.
void ActivityScreen::records() {
    recs_[0] = reinterpret_cast<unsigned char*>(name_);
    recs_[1] = reinterpret_cast<unsigned char*>(&c_) + sizeof c_.length;
    recs_[2] = reinterpret_cast<unsigned char*>(&w_->record);
    recs_[3] = reinterpret_cast<unsigned char*>(w_->notes);
}

// Lets the activity go: the date becomes blank, so shown() turns false and run moves the cursor
// back to the date. The contact's number is written again so that the next key built from the
// buffer belongs to this contact.
void ActivityScreen::clear_working() {
    clear_activity_from_date(*w_);
    std::memcpy(a().record_number, c_.record_number, kRecordIdSize);
}

// Empties the activity but keeps its date and sequence, so that the buffer still carries the key
// just typed or assigned.
void ActivityScreen::clear_after_key() {
    char date[8];
    std::memcpy(date, a().activity_date, sizeof date);
    const uint8_t sequence = a().sequence;
    clear_working();
    std::memcpy(a().activity_date, date, sizeof date);
    a().sequence = sequence;
}

// Wipes only the screen. Callers that let the activity go must call clear_working as well, or
// shown() stays true.
void ActivityScreen::clear_display() {
    const RunSettings& rs = run_settings();
    for (const Area& area : kActivityAreas)
        write_text_at(area.row, area.column, rs.data_colour, std::string(static_cast<size_t>(area.width), ' ').c_str(), 0);
    for (int row = 10; row <= 20; ++row) write_text_at(row, 1, rs.data_colour, std::string(78, ' ').c_str(), 0);
    // And whatever else the form's own fields show from the date on.
    if (current_form() != nullptr) clear_form_fields(kActivityDateField);
}

void ActivityScreen::update_labels() {
    FormDefinition* form = current_form();
    if (form == nullptr) return;
    // The form engine leaves F7 blank after a coded field; on the empty
    // form F7 opens the listings again.
    if (end_ == kActivityDateField && std::memcmp(form->key_labels[kF7Index], f7_label_, kFormLabelWidth) != 0) {
        std::memcpy(form->key_labels[kF7Index], f7_label_, kFormLabelWidth);
        draw_key_bar();
    }
    // The F2 label itself tells which state the key bar is in, so the bar is redrawn only when the
    // state changes. On the date field F6 carries the label of F5, since without an activity both
    // start a new one; past the date F2 and F6 become Delete and Copy.
    const bool f2_blank = field_is_blank(form->key_labels[kF2Index], kFormLabelWidth);
    if (end_ == kActivityDateField && !f2_blank) {
        std::memset(form->key_labels[kF2Index], ' ', kFormLabelWidth);
        std::memcpy(form->key_labels[kF6Index], form->key_labels[kF5Index], kFormLabelWidth);
        draw_key_bar();
    } else if (end_ > kActivityDateField && f2_blank) {
        put_text(form->key_labels[kF2Index], kFormLabelWidth, "Delete");
        put_text(form->key_labels[kF6Index], kFormLabelWidth, "Copy");
        draw_key_bar();
    }
}

// A code's record in P3.DAT (read-only); a blank code clears its place.
bool ActivityScreen::check_code(const CodeCheck& check, const char* code) {
    // True for a blank code or one that is found; false tells edit_fields to keep the cursor on
    // the field.
    const RunSettings& rs = run_settings();
    if (field_is_blank(code, 3)) {
        write_text_at(check.row, check.blank_column, rs.data_colour,
                      std::string(static_cast<size_t>(check.blank_width), ' ').c_str(), 0);
        return true;
    }
    // The record is read only to learn whether the code exists; its contents are not used here.
    CodeRecord record;
    const int p3 = h_[kDeskCodes];
    if (check_file_error("read", p3, read_code(p3, check.table, std::string_view(code, 3), record)) == 0) return true;
    write_text_at(check.row, check.missing_column, rs.data_colour, "Not Found", 0);
    return false;
}

// Where the checks after fields 9 and 12 write: the follow-up code's
// description area and the "completed by" rep's.
constexpr ActivityScreen::CodeCheck kFollowUpCheck{
    .table = '1', .row = 8, .blank_column = 31, .blank_width = 20, .missing_column = 35};
constexpr ActivityScreen::CodeCheck kCompletedByCheck{
    .table = '2', .row = 9, .blank_column = 69, .blank_width = 8, .missing_column = 69};

uint16_t ActivityScreen::edit_fields() {
    // The notes editor moves current_ itself. end_ keeps the form field left before, which lies
    // past the date, so keys that need the date field are refused while the notes are edited.
    if (current_ >= kFirstNoteField) return edit_notes_with_own_keys(w_->notes, &current_, h_, c_);
    int stopped = current_;
    int next = current_;
    const uint16_t key = edit_form(first_, kCompletedByField, current_, &stopped, &next, recs_);
    end_ = stopped;
    // Esc stays on the field where it was pressed and skips the code checks, so a wrong code can't
    // get in the way of leaving.
    if (key == kEsc) {
        current_ = stopped;
        return key;
    }
    current_ = next;
    if (end_ == kCompletedByField) {
        if (!check_code(kCompletedByCheck, a().completed_by)) current_ = kCompletedByField;
        // Leaving "completed by" forwards goes on into the notes.
        else if (key == kEnter || key == kRight || key == kDown) current_ = kFirstNoteField;
    } else if (end_ == kFollowUpCodeField) {
        // The check comes after the move to the notes so that a code not found overrides it and
        // holds the cursor here.
        if (key == kDown) current_ = kFirstNoteField;
        if (!check_code(kFollowUpCheck, a().follow_up_code)) current_ = kFollowUpCodeField;
    } else if (end_ == kCompletedOnField && key == kDown) {
        current_ = kFirstNoteField;
    }
    // Without an activity only its date is edited.
    if (first_ == kActivityDateField) current_ = kActivityDateField;
    return key;
}

// Callers stop only on kSaveStay and go on after any other result, but the bookkeeping of
// after_save is done for kSaveDone alone.
int ActivityScreen::save() {
    const int result = save_activity(h_, *w_, c_, is_new_);
    if (result == kSaveDone) after_save();
    return result;
}

void ActivityScreen::after_save() {
    char now[kSnapshotSize];
    take_snapshot(now, a());
    for (size_t i = 0; i < kSnapshotSize; ++i) {
        // Characters below a blank count as blanks, so a zeroed snapshot equals empty fields and
        // differs from filled ones. The cast keeps characters from 128 up from turning negative
        // and being taken for blanks.
        const char x = static_cast<unsigned char>(snapshot_[i]) < ' ' ? ' ' : snapshot_[i];
        const char y = static_cast<unsigned char>(now[i]) < ' ' ? ' ' : now[i];
        // Once a change counts it stays counted for the pass on leaving.
        if (x != y) summary_changed_ = true;
    }
    std::memset(snapshot_, 0, sizeof snapshot_);
    remembered_ = key_of(a());
    moved_ = true;
    // Only an open activity has a follow-up date to pass on; a completed one leaves blanks.
    if (field_is_blank(a().completed_on)) std::memcpy(last_saved_follow_up_, a().follow_up_date, kFollowUpSize);
    else std::memset(last_saved_follow_up_, ' ', kFollowUpSize);
}

// Takes the date and sequence in the buffer as the key. A stored activity is shown and its
// snapshot taken; a private one is refused and the cursor stays on the date. When nothing is
// stored there, the buffer becomes a new activity, or, after F6, a copy under a new key.
void ActivityScreen::load_by_date() {
    bool refused = false;
    const int status = load_activity(h_, *w_, refused, c_, is_new_, load_);
    if (status == 0) {
        if (refused) {
            show_message_box(kMsgPrivateActivity);
            clear_after_key();
            set_fields(kActivityDateField);
            load_ = ActivityLoad::kStored;
            return;
        }
        paint_form_values(kActivityDateField, 0, recs_);
        set_fields(kActivityCodeField);
        take_snapshot(snapshot_, a());
        return;
    }
    if (load_ == ActivityLoad::kCopy) {
        // The copy keeps every field and note under the lowest free key.
        ActivityKey key = key_of(a());
        // The last byte of the key is the sequence within the day, set to zero so that the search
        // for a free one starts at the bottom.
        key.bytes[kActivityKeyLength - 1] = 0;
        if (!assign_activity_sequence(*w_, h_, key)) {
            show_message_box(kMsgSequencesUsed, format_date(a().activity_date));
            // load_ stays kCopy here, so the user can type another date for the same copy.
            set_fields(kActivityDateField);
            return;
        }
        is_new_ = true;
    } else {
        // A free key typed: a new activity, stored with the same care as F5's.
        clear_after_key();
        acting_rep(c_, a().account_rep);
        is_new_ = true;
    }
    paint_form_values(kActivityDateField, 0, recs_);
    set_fields(kActivityCodeField);
    load_ = ActivityLoad::kStored;
}

// Without an activity the new one is dated today; with one it takes the date shown, once that
// activity is saved. While a copy is pending, F6 has already saved the original, so nothing is
// saved again and the fields are kept: F6 followed by F5 puts a copy on the same date.
void ActivityScreen::new_activity() {
    if (!shown()) {
        today_text(today_);
        std::memcpy(a().activity_date, today_, 8);
    } else if (load_ == ActivityLoad::kStored && save() == kSaveStay) {
        return;
    }
    ActivityKey key = key_of(a());
    key.bytes[kActivityKeyLength - 1] = 0;
    // The new sequence is assigned before anything is cleared, so that running out of sequences
    // leaves the shown activity in place.
    if (!assign_activity_sequence(*w_, h_, key)) {
        show_message_box(kMsgSequencesUsed, format_date(a().activity_date));
        return;
    }
    if (load_ == ActivityLoad::kStored) {
        clear_display();
        clear_after_key();
        acting_rep(c_, a().account_rep);
    }
    // clear_display has wiped the date as well, so it is written again.
    write_text_at(7, 16, run_settings().data_colour, format_date(a().activity_date), 0);
    set_fields(kActivityCodeField);
    is_new_ = true;
    load_ = ActivityLoad::kStored;
}

void ActivityScreen::page(uint16_t key) {
    if (shown()) {
        if (save() == kSaveStay) return;
        // after_save sets this only for kSaveDone; here it is set for the other results that let
        // paging go on.
        remembered_ = key_of(a());
        clear_display();
    }
    // A PgDn before anything was saved, deleted or paged to starts from the key after the
    // contact's activities; a PgUp then starts from the key set on entry.
    if (!moved_ && key == kPgDn) remembered_ = key_after_contact_activities(h_, c_);
    moved_ = true;
    // browse_activity puts the neighbour in the buffer, and load_by_date then loads it like a
    // typed date, so a private activity is refused here as well.
    if (browse_activity(*w_, h_, remembered_, c_, key)) {
        current_ = end_ = kActivityDateField;
        is_new_ = false;
        load_ = ActivityLoad::kStored;
        load_by_date();
    } else {
        clear_working();
        show_message_box(kMsgNoMoreActivities);
    }
}

void ActivityScreen::delete_shown() {
    if (!may_change_contact(c_)) {
        show_message_box(kMsgNoChangeRights);
        return;
    }
    // Only the remainder by 20 counts, so levels 3 and 23 are treated alike.
    if (run_settings().access_level % 20 == kDeleteRefusedLevel) {
        show_message_box(kMsgDeleteRefused);
        return;
    }
    const uint16_t answer = show_message_box(kMsgDeleteQuestion);
    if (answer != 'Y' && answer != 'y') return;
    if (is_new_) {
        // Never stored: only the screen lets it go.
        clear_display();
        clear_working();
        return;
    }
    // When the deletion fails, the activity stays on the screen and in the buffer.
    if (!delete_activity(h_, a(), c_)) return;
    summary_changed_ = true;
    moved_ = true;
    forget_deleted_activity_date(c_, a().activity_date);
    clear_display();
    // This must come before clear_working, which wipes the key. Paging then goes on from the place
    // of the deleted activity.
    remembered_ = key_of(a());
    clear_working();
}

// Runs a listing and acts on its result; true means the whole screen ends with the key in *ending.
// A chosen activity is loaded, F6 starts a new one dated today, and anything else, such as Esc,
// leaves the empty form on the date.
bool ActivityScreen::listing(uint16_t key, ListingStart start, uint16_t* ending) {
    bool changed = false;
    today_text(today_);
    const uint16_t result = run_activity_listing(h_, c_, *w_, key, &changed, today_, start, name_);
    if (changed) summary_changed_ = true;
    if (result == kF3 || result == kF4 || result == kF10) {
        *ending = result;
        return true;
    }
    // The listing has used the screen, so the form and the contact's fields are drawn again before
    // anything is loaded.
    draw_form();
    paint_contact();
    if (result == kListingChosen) {
        std::memcpy(a().record_number, c_.record_number, kRecordIdSize);
        load_ = ActivityLoad::kStored;
        load_by_date();
    } else if (result == kListingAdd) {
        clear_working();
        load_ = ActivityLoad::kStored;
        new_activity();
    } else {
        clear_working();
        set_fields(kActivityDateField);
    }
    return false;
}

// Expects one need at a time, as a combined value would reach the default and be refused.
// kSavedFirst is more than a test: it saves the activity, and the key is refused when the save
// says to stay.
bool ActivityScreen::check(uint32_t need, uint16_t) {
    switch (need) {
        case key_needs::kRecordShown: return shown();
        case key_needs::kSavedFirst: return save() != kSaveStay;
        case kOnDateField: return end_ == kActivityDateField;
        case kModemPresent: return modem_present();
        default: return false;
    }
}

KeyResult ActivityScreen::load_shown_by_date(ActivityScreen& s, uint16_t&) {
    s.load_by_date();
    return KeyResult::kStay;
}

KeyResult ActivityScreen::show_screen_help(ActivityScreen&, uint16_t&) {
    show_help(kScreenHelp);
    return KeyResult::kStay;
}

KeyResult ActivityScreen::delete_shown_activity(ActivityScreen& s, uint16_t&) {
    s.delete_shown();
    return KeyResult::kStay;
}

// Nothing is saved here, because the kSavedFirst need in the table has already done it.
KeyResult ActivityScreen::leave_saved(ActivityScreen& s, uint16_t& key) { return s.end_with(key); }

KeyResult ActivityScreen::start_new_activity(ActivityScreen& s, uint16_t&) {
    s.new_activity();
    return KeyResult::kStay;
}

// A copy of the activity shown once it is saved; without one, a new one.
KeyResult ActivityScreen::copy_shown_activity(ActivityScreen& s, uint16_t&) {
    if (!s.shown()) {
        s.new_activity();
    } else if (s.save() != kSaveStay) {
        // Only the state is set here. The cursor goes to the date, where the user may type another
        // one, and Enter then makes the copy through load_by_date.
        s.load_ = ActivityLoad::kCopy;
        s.set_fields(kActivityDateField);
    }
    return KeyResult::kStay;
}

KeyResult ActivityScreen::open_listing(ActivityScreen& s, uint16_t& key) {
    clear_area(7, 1, 10, 78);
    return s.listing(key, ListingStart::kAsked, &s.ending_) ? KeyResult::kLeave : KeyResult::kStay;
}

KeyResult ActivityScreen::open_alternate_bar(ActivityScreen& s, uint16_t&) {
    // The activity was saved through the table's kSavedFirst need, so it can be let go before the
    // other bar takes over.
    s.clear_display();
    s.clear_working();
    s.set_fields(kActivityDateField);
    if (s.alt_bar_) s.alt_bar_(s.c_, s.name_, s.h_, s.first_value_, s.second_value_);
    s.paint_contact();
    return KeyResult::kStay;
}

// An open follow-up is completed today by the acting rep, then saved as F10 saves.
KeyResult ActivityScreen::complete_and_save(ActivityScreen& s, uint16_t& key) {
    // Without an activity or a follow-up date nothing is filled in and the key acts just like F10.
    if (s.shown() && !field_is_blank(s.a().follow_up_date)) {
        std::memcpy(s.a().completed_on, s.today_, sizeof s.a().completed_on);
        acting_rep(s.c_, s.a().completed_by);
    }
    return save_or_leave(s, key);
}

// With an activity shown it is saved and the screen cleared; without, the screen ends.
KeyResult ActivityScreen::save_or_leave(ActivityScreen& s, uint16_t&) {
    // Ends with F10 rather than the key pressed, because Alt-F2 comes through here too.
    if (!s.shown()) return s.end_with(kF10);
    if (s.save() == kSaveStay) return KeyResult::kStay;
    s.clear_display();
    s.clear_working();
    return KeyResult::kStay;
}

KeyResult ActivityScreen::abandon_or_leave(ActivityScreen& s, uint16_t&) {
    if (!s.shown()) return s.end_with(kEsc);
    // Any answer but Y keeps the activity and its changes on the screen.
    const uint16_t answer = show_message_box(kMsgAbandonChanges);
    if (answer == 'Y' || answer == 'y') {
        s.clear_display();
        s.clear_working();
    }
    return KeyResult::kStay;
}

KeyResult ActivityScreen::view_letter(ActivityScreen& s, uint16_t&) {
    if (!is_letter_activity(s.a())) return KeyResult::kStay;
    // The letter viewer gets a packed copy, so the working activity and its unpacked notes stay as
    // they are. Without memory the key does nothing.
    std::unique_ptr<ActivityRecord> stored(new (std::nothrow) ActivityRecord());
    if (stored) {
        s.packed(*stored);
        call_view_letter(*stored);
    }
    return KeyResult::kStay;
}

KeyResult ActivityScreen::page_activities(ActivityScreen& s, uint16_t& key) {
    s.page(key);
    return KeyResult::kStay;
}

KeyResult ActivityScreen::dial_contact(ActivityScreen& s, uint16_t&) {
    dial_record_phone(s.h_[kDeskCodes], reinterpret_cast<const unsigned char*>(&s.c_), s.end_, kContactOwnerOffset);
    return KeyResult::kStay;
}

// A row acts only when its needs are met; Enter in the code field, for example, is refused because
// kOnDateField fails. F5, F6, F10 and the paging keys have no needs because their actions look
// themselves whether an activity is shown and save it.
constexpr KeyRow<ActivityScreen> ActivityScreen::kKeys[] = {
    {.key = kEnter, .action = load_shown_by_date, .needs = key_needs::kRecordShown | kOnDateField},
    {.key = kF1, .action = show_screen_help},
    {.key = kF2, .action = delete_shown_activity, .needs = key_needs::kRecordShown},
    {.key = kF3, .action = leave_saved, .needs = key_needs::kSavedFirst},
    {.key = kF4, .action = leave_saved, .needs = key_needs::kSavedFirst},
    {.key = kF5, .action = start_new_activity},
    {.key = kF6, .action = copy_shown_activity},
    {.key = kF7, .action = open_listing, .needs = kOnDateField},
    {.key = kCtrlF7, .action = open_listing, .needs = kOnDateField},
    {.key = kAltF7, .action = open_listing, .needs = kOnDateField},
    {.key = kF9, .action = open_alternate_bar, .needs = key_needs::kSavedFirst},
    {.key = kAltF2, .action = complete_and_save},
    {.key = kF10, .action = save_or_leave},
    {.key = kEsc, .action = abandon_or_leave},
    {.key = kAltV, .action = view_letter},
    {.key = kPgUp, .action = page_activities},
    {.key = kPgDn, .action = page_activities},
    {.key = kF8, .action = dial_contact, .needs = kModemPresent},
};

// A key of the table; else a shifted function key shows the help its
// label has on the form.
bool ActivityScreen::handle(uint16_t key, uint16_t* ending) {
    const KeyResult result = dispatch_key<ActivityScreen>(*this, kKeys, key);
    if (result == KeyResult::kLeave) {
        *ending = ending_;
        return true;
    }
    if (result == KeyResult::kNotMine && is_shift_function_key(key)) {
        if (FormDefinition* form = current_form()) {
            // The extra byte stays zero and ends the id, which is copied at its full width. The
            // index is the distance from Shift-F1, so Shift-F1 takes entry 0.
            char id[kFormHelpIdWidth + 1] = {};
            std::memcpy(id, form->help_ids[key_difference(key, keys::kShiftF1)], kFormHelpIdWidth);
            show_help(id);
        }
    }
    return false;
}

uint16_t ActivityScreen::run(int* flag) {
    *flag = kResultOnEntry;
    w_.reset(new (std::nothrow) WorkingActivity());
    if (!w_) {
        show_message_box(kMsgNoMemory);
        return kF3;
    }
    records();
    clear_working();
    std::memcpy(remembered_.bytes, c_.record_number, kRecordIdSize);
    paint_contact();
    set_fields(kActivityDateField);
    today_text(today_);
    if (FormDefinition* form = current_form()) {
        // The form opens empty, so F6 starts out with the label of F5. The F7 label is kept
        // because update_labels has to put it back later.
        std::memcpy(form->key_labels[kF6Index], form->key_labels[kF5Index], kFormLabelWidth);
        std::memcpy(f7_label_, form->key_labels[kF7Index], kFormLabelWidth);
    }

    uint16_t ending = 0;
    // The screen opens with the listing, which may already end it; then no field is edited at all.
    bool leave = listing(kF7, ListingStart::kAutomatic, &ending);
    while (!leave) {
        today_text(today_);
        update_labels();
        const uint16_t key = edit_fields();
        leave = handle(key, &ending);
        // One place for every action that let its activity go: editing returns to the date, and
        // the zeroed snapshot makes a new activity count as a change when it is saved.
        if (!shown()) {
            set_fields(kActivityDateField);
            std::memset(snapshot_, 0, sizeof snapshot_);
        }
    }
    w_.reset();
    *flag = ending == kF4 ? 1 : 0;
    // Only an Esc with nothing changed skips the summary; F3, F4 and F10 run it even without a
    // change.
    if (ending != kEsc || summary_changed_) {
        today_text(today_);
        update_contact_follow_up(h_, c_, today_, ending, last_saved_follow_up_);
    }
    return ending;
}

}  // namespace

// The flag passed back is 1 after F4, 0 after another ending key and 3 when there was no memory to
// start. result_flag may be null.
uint16_t run_activity_screen(DeskHandles& handles, ContactRecord& contact, int* result_flag, const char* display_name,
                             ActivityAltBar alt_bar, void* first, void* second) {
    int flag = 0;
    ActivityScreen screen(handles, contact, display_name, alt_bar, first, second);
    const uint16_t key = screen.run(&flag);
    if (result_flag) *result_flag = flag;
    return key;
}

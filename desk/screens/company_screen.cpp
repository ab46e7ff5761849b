// The company screen: its set-up (the handle table, the criteria pair, the
// list layout and territories), its pages and key bars, reading a company
// for the screen, its field hooks, and its table of own keys: the
// contacts, the extra pages, the activity listing, copy, and F10 over a
// selection. The turn and the keys it shares with the contact screen are
// in record_screen.cpp.
#include "desk/screens/company_screen.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "desk/activities/activity_listing.h"
#include "desk/screens/contact_screen.h"
#include "desk/screens/desk_branches.h"
#include "desk/screens/desk_delete.h"
#include "desk/screens/desk_save.h"
#include "desk/screens/record_browse.h"
#include "desk/screens/record_numbers.h"
#include "desk/screens/record_screen.h"
#include "desk/screens/screen_pages.h"
#include "desk/screens/selection_entry.h"
#include "desk/desk_settings.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/rights/record_rights.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Fixed fields of page "31".
constexpr int kTitleColumn = 32;
constexpr char kTitle[] = "    Company     ";
constexpr int kNameField = 1;
constexpr int kZipField = 7;
constexpr int kCountryField = 8;
constexpr int kPhoneField = 9;
constexpr size_t kDatesFrom = offsetof(CompanyRecord, changed_date);   // changed and exported
constexpr size_t kDatesSize = 16;

// RecordScreen reads its side-specific settings from here. F3 on the main page has the same label
// and help number as F4 on the empty bar, because both keys lead to the contact screen.
constexpr ScreenSide kCompanySide{
    .side = DeskSide::kCompanies,
    .data_slot = kDeskCompanies,
    .owner_at = kCompanyOwnerAt,
    .find_label = "Find Company",
    .pages = {"31", "32", "33"},
    .main_form_id = "COMPNY",
    .extra_first_field = 4,
    .main_f3_label = "Contacts    ",
    .main_f3_help = "FK-330",
    .page_without_f2_f6 = "32",
};

bool yes(uint16_t key) { return key == 'Y' || key == 'y'; }

// RecordScreen runs the turn and calls back into the overrides. company_ is the record being
// edited and saved_company_ its state when last accepted, so a company brought back by another
// screen has to pass through accept_read before editing goes on.
class CompanyScreen : public RecordScreen {
public:
    // The base takes own_handles_ before that member is constructed, so it may bind it but not use
    // it yet. sort_path and start are kept as pointer and reference: the caller's objects must
    // outlive the screen.
    CompanyScreen(const char* sort_path, const StartKey& start)
        : RecordScreen(kCompanySide, own_handles_, desk_finds().company), sort_path_(sort_path), start_(start) {}
    // The contact screen works on this same table by reference, so the handles are closed here,
    // after any such screen has returned.
    ~CompanyScreen() override { close_desk_handles(handles_); }

    bool open();

private:
    // set-up
    void set_up_criteria();
    void title() { show_screen_title(kTitleColumn, kTitle); }

    // the side's own parts of the turn
    int save() override { return save_company(handles_, *company_, *saved_company_); }
    void show_empty_bar() override;
    bool read_for_screen(int* start_field) override;
    // save_company gets this copy beside the edited record, and follow_lock takes the old company
    // number from it. After a visit to the contacts it may therefore be renewed only once
    // follow_lock has run.
    void accept_read() override {
        *saved_company_ = *company_;
        take_name_copies();
    }
    void field_hooks(uint16_t* key) override;
    int next_number(bool show) override { return next_company_number(*company_, handles_, show); }
    const KeySetup& key_setup() const override { return run_settings().second_key_setup; }
    int browse(bool forward) override { return browse_companies(handles_, *company_, pair_[kBrowseEntry], forward); }
    // A company has no computed name and no second record to fetch, so nothing has to be prepared
    // here, unlike in the contact screen.
    void show_found() override {}
    void take_name_copies() override {
        std::memcpy(name_copy_, company_->address_block.company_name, sizeof name_copy_);
    }
    void refresh_count() override;
    // While a selection is walked, the place of the browse is in the selection file, and a new
    // position in the company file would not describe it.
    bool repositions_after_browse() const override { return !has_selection(handles_); }

    void check_country();
    void follow_lock();
    void open_contacts(const char* contact_number);
    void after_contacts();
    int delete_shown() override { return delete_company_with_contacts(handles_, *company_, pair_); }
    uint16_t run_alt_bar() override { return run_company_alt_bar(*company_, handles_, *saved_company_, sort_path_); }
    bool saved_to_leave() override;
    KeyResult act_on_own_key(uint16_t& key) override;

    // the company's own actions
    KeyResult show_company_contacts(uint16_t& key);
    KeyResult find_contacts(uint16_t& key);
    KeyResult open_activity_listing(uint16_t& key);
    KeyResult copy_company(uint16_t& key);

    // Where a key has two rows, the one with a .when condition stands before the general one: F3
    // shows the contacts on the main page and otherwise leads back to it.
    static const KeyRow<CompanyScreen> kKeys[];

    // Filled by open_desk_handles through the base's handles_, and lent to the contact screen and
    // the activity listing.
    DeskHandles own_handles_;
    const char* sort_path_;
    const StartKey& start_;
    std::unique_ptr<CompanyRecord> company_;
    std::unique_ptr<CompanyRecord> saved_company_;
    // Stays null when the table could not be allocated or loaded. The zip hook then does nothing,
    // and the contact screen receives a null pointer.
    std::unique_ptr<TerritoryTable> territories_;
};

// The order matters: the records must exist before they are used, the criteria are set before a
// selection may replace them, and the files are open before the record length is taken from the
// company file. False tells the caller not to run the screen.
bool CompanyScreen::open() {
    if (!start_screen("Company ", kTitleColumn, kTitle, company_, saved_company_)) return false;
    set_up_criteria();
    open_desk_handles(handles_, sort_path_);
    load_match_list_layout(handles_[kDeskVolume], DeskSide::kCompanies, &layout_);
    // The table is optional, hence the allocation that yields null instead of throwing: without it
    // the screen works on and merely assigns no representatives.
    std::unique_ptr<TerritoryTable> table(new (std::nothrow) TerritoryTable());
    if (table && load_territory_table(handles_[kDeskVolume], table.get())) territories_ = std::move(table);
    if (has_selection(handles_)) {
        const int h = handles_[kDeskSelection];
        check_file_error("start", h, start_read(h, 0, ""));
        // This discards what set_up_criteria has just put into the browse entry, so a start key
        // has no effect on the browse when there is a selection.
        pair_[kBrowseEntry].clear();
        pair_[kBrowseEntry].kind = kWalkSelection;
        pair_[kBrowseEntry].key_number = 0;
    }
    load_page(side_.pages[0], true);
    // The form's values begin two bytes into the record.
    records_[1] = shown_ + 2;
    // The slot holds the address of the count, so a later refresh_count reaches the form without
    // setting it again.
    records_[2] = reinterpret_cast<unsigned char*>(&record_count_);
    // Without a file block the full buffer size serves as the record length.
    const FileControlBlock* fcb = file_block(data());
    company_->length = fcb != nullptr ? fcb->max_record_length : static_cast<uint16_t>(kRecordBufferSize);
    list_.changed = 1;
    return true;
}

// Prepares the browse in one of two ways: from the task's start key, leaving the find entry as it
// was, or from the key digit of the desk settings, which prepares both entries.
void CompanyScreen::set_up_criteria() {
    FindCriteria& find = pair_[kFindEntry];
    FindCriteria& browse = pair_[kBrowseEntry];
    // A start key counts only with a non-empty value and a digit as key number. Value "SMITH" with
    // key '3' gives key_number 3, key_length 5 and, for the default tests, the start key "SMITH".
    if (start_.start_value[0] != '\0' && start_.key_number >= '0' && start_.key_number <= '9') {
        // As the task-list runner places a start key.
        browse.clear();
        std::snprintf(browse.value, sizeof browse.value, "%.*s", static_cast<int>(sizeof browse.value - 1),
                      start_.start_value);
        browse.test = start_.start_test;
        browse.key_number = static_cast<int16_t>(start_.key_number - '0');
        browse.key_length = static_cast<int16_t>(std::strlen(browse.value));
        const size_t n = std::strlen(browse.value);
        // For these first five tests the start key stays as clear() left it, since the matching
        // records need not begin at the value.
        switch (start_.start_test) {
            case kStartNE:
            case kStartLT:
            case kStartLE:
            case kStartNF:
            case kStartSF: break;
            // The byte 0xFF after the value puts the start behind the keys that begin with it,
            // when compared byte by byte: "SMITH" is followed by 0xFF, so "SMITHSON" is passed
            // over too.
            case kStartGT:
                std::memcpy(browse.start_key, browse.value, n);
                browse.start_key[n] = static_cast<char>(0xFF);
                break;
            default: std::memcpy(browse.start_key, browse.value, n); break;
        }
        return;
    }
    // A reference, so the correction below also changes the desk settings.
    char& digit = desk_settings().find_key_digit;
    // The find entry already uses this key path: its last criteria are kept for the user and only
    // the browse starts afresh.
    if (digit - '0' == find.key_number) {
        browse.clear();
    } else {
        find.clear();
        browse.clear();
        // The digit names a key path of the company file; one beyond its keys
        // never reaches the record manager.
        const int keys = run_settings().second_key_setup.key_count;
        // With 5 keys, digit '7' becomes '2' and key path 2 is used. With 2 keys the '2' is still
        // too high, so the next line falls back to path 0.
        if (digit < '0' || digit - '0' >= keys) digit = '2';
        find.key_number = static_cast<int16_t>(digit - '0' < keys ? digit - '0' : 0);
    }
    find.test = kStartPM;
    browse.key_number = 1;
    browse.test = kStartPM;
}

void CompanyScreen::show_empty_bar() {
    // F4 is blanked with the others and then labelled anew, because on an empty screen it opens
    // the contacts instead of the next page.
    for (int key : {2, 4, 5, 6, 8}) set_key_label(key, "");
    set_key_label(3, "Add Company ", "FK-331");
    set_key_label(4, "Contacts    ", "FK-330");
}

void CompanyScreen::refresh_count() {
    // With a selection the number shown is that of its entries, not of the whole company file. The
    // statistics call comes first because the count is then taken from the file block.
    const int count_handle = has_selection(handles_) ? handles_[kDeskSelection] : data();
    check_file_error("statistics", count_handle, stat_file(count_handle));
    if (const FileControlBlock* fcb = file_block(count_handle)) record_count_ = fcb->record_count;
}

// The typed number read; false when the user may not see the company.
bool CompanyScreen::read_for_screen(int*) {
    new_flag_ = false;
    international_ = false;
    // Read into a local record, so that a refusal or a number not on file leaves company_
    // untouched. A copied company depends on this: its data must still be there under the new
    // number.
    CompanyRecord read{};
    const int st = read_numbered(reinterpret_cast<unsigned char*>(&read));
    if (st == kRefusedToSee) return false;
    if (st == 0) {
        *company_ = read;
        show_read_record(false);
    } else if (copied_) {
        show_read_record(true);
    } else {
        clear_for_new_record();
        paint_all();
    }
    // The browse goes on from a record read; one not on file has no place.
    if (st == 0 && !has_selection(handles_)) reposition_browse_key(data(), pair_);
    return true;
}

void CompanyScreen::check_country() {
    // A blank country is accepted without a lookup. A code that is not in table '6' sets the next
    // field back to the country; the phone style and the repaint follow in either case.
    if (!field_is_blank(company_->country)) {
        const char code[3] = {company_->country[0], company_->country[1], '\0'};
        CodeRecord record{};
        if (check_file_error("read", handles_[kDeskCodes], read_code(handles_[kDeskCodes], '6', code, record)) != 0)
            ix_.next = kCountryField;
    }
    apply_phone_style();
    paint_all();
}

void CompanyScreen::field_hooks(uint16_t*) {
    // The field numbers below belong to page "31"; on an extra page the same numbers would mean
    // other fields.
    if (page_state_ != 0) return;
    switch (ix_.left) {
        case kZipField:
            if (territories_ &&
                assign_rep_by_territory(territories_.get(), company_.get(), kZipOffset, kCompanyOwnerAt, new_flag_))
                paint_form_values(kZipField + 1, 0, records_);
            break;
        case kCountryField: check_country(); break;
        case kPhoneField: fill_fax_area_code(offsetof(CompanyRecord, fax), kPhoneField); break;
        case kNameField: confirm_name_change(kNameField); break;
        default: break;
    }
}

// After the contact screen: the lock follows the company it left shown.
void CompanyScreen::follow_lock() {
    // saved_company_ still holds the company from before the contact screen, while company_ may
    // have been replaced there. Equal numbers mean that the lock already fits.
    if (std::memcmp(saved_company_->company_number, company_->company_number, kRecordIdSize) == 0) return;
    if (!field_is_blank(saved_company_->company_number)) release_shown_lock(data(), shown_number(saved_));
    // If the new company's lock cannot be had, the record is cleared from byte 2 on, and
    // after_contacts finds no company to show.
    if (!field_is_blank(company_->company_number) && !take_shown_lock(data(), shown_number(shown_))) clear_from(2);
}

void CompanyScreen::open_contacts(const char* contact_number) {
    // The contact screen gets company_ by reference and overwrites it when a contact of another
    // company is read.
    run_contact_screen(handles_, *company_, territories_.get(), contact_number);
    follow_lock();
    title();
}

// Back from the contacts (or a contact of the activity listing).
void CompanyScreen::after_contacts() {
    // Comes after follow_lock, which needed the old copy, and makes the returned company the
    // unchanged state for the next save.
    accept_read();
    if (!shown_present()) {
        main_page(true);
        ix_.clear();
        return;
    }
    apply_phone_style();
    main_page(false);
    ix_.set_all(1);
    paint_all();
}

// F3 on the main page: the company's contacts.
KeyResult CompanyScreen::show_company_contacts(uint16_t&) {
    // An empty contact number lets the contact screen decide by the company: as one is shown here,
    // it lists that company's contacts.
    open_contacts("");
    main_page(false);
    paint_all();
    accept_read();
    ix_.set_all(1);
    return KeyResult::kStay;
}

// F4 on the empty screen: all contacts, through the find dialog.
KeyResult CompanyScreen::find_contacts(uint16_t&) {
    // With the company number blank, the same call starts the contact screen in its find dialog.
    open_contacts("");
    after_contacts();
    return KeyResult::kStay;
}

// The listing's answer decides the way on: 'C' opens the contact whose number it left in the
// buffer, F4 goes to the extra pages, and any other key returns to the main page.
KeyResult CompanyScreen::open_activity_listing(uint16_t& key) {
    char contact[kRecordIdSize + 1] = {};
    const uint16_t result = show_company_activity_listing(handles_, *company_, contact);
    if (result == 'C') {
        open_contacts(contact);
        // The contact screen may have left no company; the key is then dropped so that it does not
        // act on the empty screen.
        if (!shown_present()) key = 0;
        after_contacts();
    } else if (result == keys::kF4) {
        // The paging starts again from the main page, whatever page was up before the listing.
        page_state_ = 0;
        show_extra_page();
    } else {
        main_page(false);
        ix_.set_all(1);
        paint_all();
    }
    return KeyResult::kStay;
}

KeyResult CompanyScreen::copy_company(uint16_t&) {
    // The lock belongs to the original number, so it is given up before a new one is asked for.
    release();
    if (ask_new_company_number(*company_, handles_)) {
        copied_ = true;
        // The copy has not been changed, exported or imported itself, so those dates are blanked,
        // while copied_ makes read_for_screen keep the rest when the new number is not on file.
        std::memset(shown_ + kDatesFrom, ' ', kDatesSize);
        std::memset(company_->imported_date, ' ', sizeof company_->imported_date);
    } else {
        clear_to_empty();
    }
    ix_.clear();
    return KeyResult::kStay;
}

template <auto Action>
constexpr auto act = member_action<CompanyScreen, Action>;

// A save that leaves the company unsaved keeps the user on it.
const KeyRow<CompanyScreen> CompanyScreen::kKeys[] = {
    {.key = keys::kF3, .action = act<&CompanyScreen::show_company_contacts>, .needs = key_needs::kSavedFirst,
     .when = key_needs::kMainPage},
    {.key = keys::kF3, .action = act<&CompanyScreen::back_to_main_page>, .needs = key_needs::kSavedFirst},
    {.key = keys::kF4, .action = act<&CompanyScreen::show_next_page>, .needs = key_needs::kLabelShown,
     .when = key_needs::kRecordShown},
    {.key = keys::kF4, .action = act<&CompanyScreen::find_contacts>},
    {.key = keys::kF5, .action = act<&CompanyScreen::open_activity_listing>,
     .needs = key_needs::kRecordShown | key_needs::kSavedFirst},
    {.key = keys::kAltF5, .action = act<&CompanyScreen::open_activity_listing>,
     .needs = key_needs::kRecordShown | key_needs::kSavedFirst},
    {.key = keys::kF6, .action = act<&CompanyScreen::copy_company>,
     .needs = key_needs::kRecordShown | key_needs::kMainPage | key_needs::kSavedFirst},
};

KeyResult CompanyScreen::act_on_own_key(uint16_t& key) { return dispatch_key<CompanyScreen>(*this, kKeys, key); }

// F10: false when the screen stays on the company.
bool CompanyScreen::saved_to_leave() {
    // Nothing is asked about the selection until the company is saved; a save that fails keeps the
    // user here.
    if (!saved_for_f10()) return false;
    // Asked only of a company the selection holds: one typed or found
    // on screen may lie outside it.
    if (pair_[kBrowseEntry].kind != kWalkSelection || !shown_present()) return true;
    const std::string entry = selection_entry_of(handles_, *company_);
    // The company on screen has no entry in the selection, so there is nothing to drop.
    if (entry.empty()) return true;
    const uint16_t answer = show_message_box(kMsgDropFromSelection);
    if (answer == keys::kEsc) {
        if (page_state_ != 0) main_page(true);
        paint_all();
        return false;
    }
    // Yes removes the entry and any other answer but Esc keeps it; the screen is left in both
    // cases.
    if (yes(answer)) delete_selection_entry(handles_, entry);
    return true;
}

}  // namespace

// A failed open also returns 0. The handles are closed by the destructor on the way out.
int run_company_screen(const char* sort_path, const StartKey& start_key) {
    CompanyScreen screen(sort_path, start_key);
    if (screen.open()) screen.run();
    return 0;
}

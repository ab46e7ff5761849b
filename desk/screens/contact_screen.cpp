// The contact screen: how it starts (one contact, a company's contacts,
// or all contacts through the find dialog), reading a contact with its
// company, the field hooks (territory, names and salutation, fax, company
// name), and its table of keys (the prefix and job-title lists among them).
#include "desk/screens/contact_screen.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "desk/contact_name.h"
#include "desk/screens/salutation.h"
#include "desk/activities/activity_screen.h"
#include "desk/screens/desk_branches.h"
#include "desk/screens/desk_delete.h"
#include "desk/screens/desk_save.h"
#include "desk/screens/find_criteria.h"
#include "desk/screens/match_list.h"
#include "desk/screens/record_browse.h"
#include "desk/screens/record_numbers.h"
#include "desk/screens/record_screen.h"
#include "desk/screens/screen_pages.h"
#include "desk/screens/screen_state.h"
#include "desk/desk_settings.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/picklist/pick_list.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/record_ids/record_id.h"

namespace {

constexpr int kNumberColumn = 13;
constexpr uint16_t kStartWithFind = 0xFFFF;   // the first key of a screen for all contacts

// Fixed fields and places of page "34".
constexpr int kNameField = 1;
constexpr int kZipField = 7;
// The same field as kPrefixField: with the company's address taken over, entry starts behind the
// address fields.
constexpr int kAddressFromCompanyField = 9;
constexpr int kPrefixField = 9;
constexpr int kFirstNameField = 2;
constexpr int kLastNameField = 12;
constexpr int kSalutationField = 13;
constexpr int kJobTitleField = 15;
constexpr int kPhoneField = 17;
constexpr int kFullNameRow = 16;
constexpr int kSalutationRow = 17;
constexpr size_t kFaxAndRemoteAt = kFaxAndRemote.offset;
// The fax lies at different offsets in the two records, so copying it needs one offset for each.
// The address and phone block is copied with a single offset for both.
constexpr size_t kCompanyFaxAt = offsetof(CompanyRecord, fax);
constexpr size_t kCopiedBlankFrom = offsetof(ContactRecord, first_name);
constexpr size_t kCopiedBlankSize = 126;   // names, salutation, job title, activity summary

// The text after message 122 lives from one opening of the screen to the next.
const char* g_end_text = "";

// Asks in a small window over the page and puts the screen back afterwards. The answer starts as
// 'Y', and whatever is not 'N' is stored as 'Y', so the field ends with one of these two letters.
void ask_use_company_address(ContactRecord& record) {
    uint16_t* saved = nullptr;
    save_screen_area(&saved, 13, 7, 5, 44);
    draw_window(15, 8, 3, 40, "");
    write_text_at(9, 17, run_settings().prompt_colour, "Use Company Address?   (Y/N)", 0);
    char flag[2] = {'Y', '\0'};
    edit_field(flag, 9, 38, 1, 'C', "YN", 1);
    record.use_company_address = flag[0] == 'N' ? 'N' : 'Y';
    restore_screen_area(saved);
}

constexpr ScreenSide kContactSide{
    .side = DeskSide::kContacts,
    .data_slot = kDeskContacts,
    .owner_at = kContactOwnerAt,
    .find_label = "Find Contact",
    .pages = {"34", "03", "09"},
    .main_form_id = "MAIN  ",
    .extra_first_field = 5,
    .page_without_f2_f6 = "04",
};

// Works on the caller's handles and company record. full_name_ is computed and lies outside the
// contact record, so it must be rebuilt or cleared separately whenever the contact changes.
class ContactScreen : public RecordScreen {
public:
    ContactScreen(DeskHandles& handles, CompanyRecord& company, const TerritoryTable* territories)
        : RecordScreen(kContactSide, handles, desk_finds().contact), company_(company), territories_(territories) {}

    bool open();
    void start(const char* contact_number);
    void finish();

    // F7 as the prefix or the job title is left lists its codes.
    static constexpr uint32_t kLeftPrefix = key_needs::kScreenOwn << 2;
    // Both conditions are bits from the range left to the single screens, so they can be combined
    // with the shared ones in a row of kKeys.
    static constexpr uint32_t kLeftJobTitle = key_needs::kScreenOwn << 3;
    // Adds the two field conditions to the shared ones. Each is compared as a whole value, so a
    // need has to arrive here as a single bit; anything else goes to the base.
    bool holds(uint32_t need) const {
        if (need == kLeftPrefix) return ix_.left == kPrefixField;
        if (need == kLeftJobTitle) return ix_.left == kJobTitleField;
        return RecordScreen::holds(need);
    }

private:
    // the side's own parts of the turn
    int save() override { return save_contact(handles_, *contact_, *saved_contact_); }
    void show_empty_bar() override;
    bool read_for_screen(int* start_field) override;
    // Unlike the company screen, saved_contact_ is not renewed here: read_for_screen sets it when
    // the contact is found.
    void accept_read() override { take_name_copies(); }
    void prepare_new_record() override;
    void field_hooks(uint16_t* key) override;
    int next_number(bool show) override { return next_contact_number(*contact_, handles_, show); }
    const KeySetup& key_setup() const override { return run_settings().current_key_setup; }
    int browse(bool forward) override {
        return browse_contacts(handles_, *contact_, pair_[kBrowseEntry], forward, g_end_text);
    }
    void show_found() override;
    // Copies kOldNameSize bytes from the prefix on. build_salutation later receives them as the
    // names before the change.
    void take_name_copies() override {
        std::memcpy(old_name_, contact_->prefix, kOldNameSize);
        std::memcpy(name_copy_, contact_->address_block.company_name, sizeof name_copy_);
    }
    // The name is no part of the record, so clearing the record would leave the old name standing.
    void clear_names() override { std::memset(full_name_, 0, sizeof full_name_); }
    // Uses the file block as it is; the statistics call that goes with it is made in open and in
    // after_turn.
    void refresh_count() override {
        if (const FileControlBlock* fcb = file_block(data())) record_count_ = fcb->record_count;
    }
    KeyResult act_on_own_key(uint16_t& key) override;
    // The first turn of a screen for all contacts has its key already, so the find dialog opens
    // without waiting for a field to be edited.
    bool skips_editor() override { return key_ == kStartWithFind; }
    // On an empty screen the statistics are renewed, so that the next count is taken from a
    // current file block.
    void after_turn() override {
        if (!shown_present()) check_file_error("statistics", data(), stat_file(data()));
    }
    void before_browse() override;
    // A browse that follows a find is no longer limited to one company, so the words "for this
    // company" must go.
    void after_find_browse() override { g_end_text = ""; }

    uint16_t open_company_contacts();
    void take_company_address(const CompanyRecord& c);
    void read_company_of_contact();
    void names_changed();
    void pick_code(char table, const char* title, char* target, size_t width, int field);
    int delete_shown() override { return delete_contact_with_activities(handles_, *contact_, full_name_); }
    uint16_t run_alt_bar() override {
        return run_contact_alt_bar(*contact_, full_name_, handles_, saved_contact_.get(), nullptr);
    }
    // the contact's own actions
    KeyResult pick_prefix(uint16_t& key);
    KeyResult pick_job_title(uint16_t& key);
    KeyResult add_contact(uint16_t& key);
    KeyResult open_activities(uint16_t& key);
    KeyResult copy_contact(uint16_t& key);

    static const KeyRow<ContactScreen> kKeys[];

    // The caller's record, not a copy: reading a contact of another company replaces it, and the
    // company screen moves its lock accordingly.
    CompanyRecord& company_;
    // May be null, in which case no representative is assigned by zip code.
    const TerritoryTable* territories_;
    std::unique_ptr<ContactRecord> contact_;
    std::unique_ptr<ContactRecord> saved_contact_;
    char full_name_[kFullNameWidth] = {};
    char old_name_[kOldNameSize] = {};
    // 'Y' when the screen was opened for a company's contacts; a new contact then starts with that
    // company's number, owner, address, phone and fax.
    char use_company_ = 'N';
};

// Opens no files, as the handles come from the caller. False means that the start failed, and the
// caller leaves without running the screen.
bool ContactScreen::open() {
    if (!start_screen("Contacts", 36, "Contacts", contact_, saved_contact_)) return false;
    pair_[kFindEntry].clear();
    pair_[kBrowseEntry].clear();
    pair_[kFindEntry].key_number = 2;
    pair_[kBrowseEntry].key_number = 1;
    load_match_list_layout(handles_[kDeskVolume], DeskSide::kContacts, &layout_);
    // Slot 0 is the computed name, slot 1 the contact from its third byte on, and slot 2 the
    // count. They hold addresses, so the buffers may change but must stay in place.
    records_[0] = reinterpret_cast<unsigned char*>(full_name_);
    records_[1] = shown_ + 2;
    records_[2] = reinterpret_cast<unsigned char*>(&record_count_);
    check_file_error("statistics", data(), stat_file(data()));
    const FileControlBlock* fcb = file_block(data());
    // Without a file block the full buffer size serves as the record length.
    contact_->length = fcb != nullptr ? fcb->max_record_length : static_cast<uint16_t>(kRecordBufferSize);
    return true;
}

// Chooses between three beginnings: a given contact number, the find dialog when there is no
// company, or the contacts of the company. What the first turn is to read is left in pending_.
void ContactScreen::start(const char* contact_number) {
    key_ = keys::kEnter;
    // The null test has to come first. strnlen limits the look at the number to the width of an
    // id, so a longer text is not read further.
    if (contact_number != nullptr && !field_is_blank(contact_number, strnlen(contact_number, kRecordIdSize))) {
        // Pads or cuts to ten characters: "123" becomes "123" and seven blanks, the form in which
        // the record holds its number.
        std::snprintf(pending_, sizeof pending_, "%-10.10s", contact_number);
        std::memcpy(contact_->record_number, pending_, kRecordIdSize);
    } else if (field_is_blank(company_.company_number)) {
        use_company_ = 'N';
        g_end_text = "";
        key_ = kStartWithFind;
    } else {
        use_company_ = 'Y';
        g_end_text = "for this company";
        // F3 also comes back when the company has no contact yet. In both cases a new number is
        // fetched and becomes the pending one, so the first turn starts a new contact.
        if (open_company_contacts() == keys::kF3) {
            next_contact_number(*contact_, handles_, false);
            std::memcpy(pending_, contact_->record_number, kRecordIdSize);
        }
    }
    main_page(true);
    FindCriteria& find = pair_[kFindEntry];
    // The find entry was used to look up the company's contacts, so it is reset before the user
    // sees it in the find dialog. The browse entry keeps its own copy, and paging stays with the
    // company.
    find.key_number = 2;
    find.test = kStartPM;
    find.clear_second_test();
    std::memset(find.value, 0, sizeof find.value);
}

// The company's contacts: F3 for none (a new one is started), 0 with the
// one contact in the pending id, or the match list's answer for several.
uint16_t ContactScreen::open_company_contacts() {
    // The key paths counted in key_count run from 0, so the count itself is the number of the path
    // behind them: with 6 keys, 0 to 5 are counted and the company path is 6.
    const int16_t company_key = run_settings().current_key_setup.key_count;
    FindCriteria& find = pair_[kFindEntry];
    find.clear();
    find.key_number = company_key;
    // The number in the record has no closing zero, so the precision limits the read to ten
    // characters.
    std::snprintf(find.value, sizeof find.value, "%.10s", company_.company_number);
    std::memcpy(find.start_key, company_.company_number, kRecordIdSize);
    find.key_length = kRecordIdSize;
    find.test = kStartEQ;
    // Copied before start() resets the find entry, so that the browse goes on over this company.
    pair_[kBrowseEntry] = find;
    std::memset(pending_, 0, sizeof pending_);
    const int h = data();
    ContactRecord& c = *contact_;
    check_file_error("start", h, start_read(h, company_key, find.start_key));
    int16_t st = check_file_error("read fwrd", h, read_forward(h, 0, &c, sizeof c));
    // Either the file had no further record or the one read belongs to another company; in both
    // cases this company has no contacts.
    if (st != 0 || std::memcmp(c.company_number, company_.company_number, kRecordIdSize) != 0) {
        // The read went straight into the contact record, so the number and the activity summary
        // it may have brought are blanked before a new contact is begun.
        std::memset(c.record_number, ' ', kRecordIdSize);
        std::memset(c.first_activity_date, ' ', kActivitySummary.size);
        return keys::kF3;
    }
    char first[kRecordIdSize + 1];
    // Kept aside because the second read overwrites the record.
    std::snprintf(first, sizeof first, "%.10s", c.record_number);
    std::memcpy(pending_, first, kRecordIdSize);
    // Placed between the two reads, while the first contact is still the last one read.
    reposition_browse_key(h, pair_);
    st = check_file_error("read fwrd", h, read_forward(h, 0, &c, sizeof c));
    // The second read only decides between one contact and several. Several clear the pending id
    // again and let the user choose from the match list.
    if (st == 0 && std::memcmp(c.company_number, company_.company_number, kRecordIdSize) == 0) {
        std::memset(pending_, 0, sizeof pending_);
        std::memset(c.record_number, ' ', kRecordIdSize);
        // Pages remembered from an earlier list would not fit the new search.
        list_.clear_page_and_history();
        return show_match_list(handles_, DeskSide::kContacts, shown_, pending_, find, layout_, list_);
    }
    // One contact: the second read has overwritten its number, so it is put back. pending_ still
    // holds it for the coming turn to read.
    std::memcpy(c.record_number, first, kRecordIdSize);
    return 0;
}

void ContactScreen::show_empty_bar() {
    // F4 stays blank here, unlike on the company screen, which uses it for the contacts.
    for (int key : {2, 4, 5, 6, 8}) set_key_label(key, "", "");
    set_key_label(3, "Add Contact ");
}

void ContactScreen::take_company_address(const CompanyRecord& c) {
    // The country lies outside the address block and needs its own copy.
    contact_->address_block = c.address_block;
    std::memcpy(contact_->country, c.country, sizeof contact_->country);
}

// A contact of another company brings that company into the company record.
void ContactScreen::read_company_of_contact() {
    // For a contact of the same company the file read is saved and the caller's record stays as it
    // is.
    if (std::memcmp(contact_->company_number, company_.company_number, kRecordIdSize) == 0) return;
    // Read into a local record, so that a failed read leaves the caller's company unchanged.
    CompanyRecord other{};
    const int companies = handles_[kDeskCompanies];
    if (check_file_error("read", companies,
                         read_company(companies, std::string_view(contact_->company_number, kRecordIdSize), other)) == 0)
        company_ = other;
}

// The number on screen read from P1.DAT; false when the user may not see it.
bool ContactScreen::read_for_screen(int* start_field) {
    new_flag_ = false;
    // The name and salutation rows are blanked first, since a shorter new text would leave the end
    // of the old one on the page.
    blank_columns(kFullNameRow, kNumberColumn, 35);
    blank_columns(kSalutationRow, kNumberColumn, 30);
    // Read aside, so that a refusal, or a number not on file, does not disturb the contact; a
    // copied one must survive this read.
    ContactRecord read{};
    const int st = read_numbered(reinterpret_cast<unsigned char*>(&read));
    if (st == kRefusedToSee) return false;
    *start_field = 1;
    if (st == 0) {
        *contact_ = read;
        *saved_contact_ = read;
        // Must come before the address is taken, or a contact of another company would get the
        // address of the previous one. saved_contact_ was filled earlier and keeps the address as
        // it is on file.
        read_company_of_contact();
        if (contact_->use_company_address == 'Y') {
            take_company_address(company_);
            *start_field = kAddressFromCompanyField;
        }
        format_contact_full_name(full_name_, *contact_);
        show_read_record(false);
    } else if (copied_) {
        // A copy under a number not on file keeps its data and starts at the field that
        // copy_contact has chosen.
        format_contact_full_name(full_name_, *contact_);
        show_read_record(true);
        *start_field = ix_.next > 0 ? ix_.next : 1;
    } else {
        clear_for_new_record();
        // Blanks up to the last byte, which is left alone as the end of the text.
        std::memset(full_name_, ' ', kFullNameWidth - 1);
        std::memset(contact_->company_number, ' ', kRecordIdSize);
        // A new contact of the company begins with the company's data. On a screen for all
        // contacts the company number stays blank and entry starts at field 1.
        if (use_company_ == 'Y') {
            const auto* from = reinterpret_cast<const unsigned char*>(&company_);
            std::memcpy(contact_->owner, company_.owner, sizeof contact_->owner);
            std::memcpy(shown_ + kFaxAndRemoteAt, from + kCompanyFaxAt, kFaxAndRemote.size);
            // The block is copied without its last bytes, the extension, which the contact is to
            // get for itself.
            std::memcpy(shown_ + kAddressAndPhone.offset, from + kAddressAndPhone.offset,
                        kAddressAndPhone.size - sizeof contact_->extension);
            std::memcpy(contact_->country, company_.country, sizeof contact_->country);
            std::memcpy(contact_->company_number, company_.company_number, kRecordIdSize);
            // Painted before the question, so that the user sees the address being asked about;
            // the paint further down then shows the record with the answer in it.
            paint_all();
            ask_use_company_address(*contact_);
            *start_field = contact_->use_company_address == 'Y' ? kAddressFromCompanyField : kFirstNameField;
        }
        paint_all();
    }
    // The browse goes on from a contact read; one not on file has no place.
    if (st == 0) reposition_browse_key(data(), pair_);
    return true;
}

// A record not on file starts without the old one's import, activities,
// letters and dates.
void ContactScreen::prepare_new_record() {
    std::memset(contact_->imported_date, ' ', sizeof contact_->imported_date);
    std::memset(contact_->first_activity_date, ' ', kActivitySummary.size);
    std::memset(contact_->next_letter_code, ' ', kLetterAndDates.size);
}

// Lets the user pick from one code table and puts the description, not the code, into target.
// Leaving the list with a key other than Enter, or a failed read, changes nothing.
void ContactScreen::pick_code(char table, const char* title, char* target, size_t width, int field) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", std::string(1, table).c_str(),
                                                  offsetof(CodeRecord, description),
                                                  static_cast<uint8_t>(description_width(table)));
    char code[kCodeKeyLength + 1] = {};
    // A table without a width of its own gets the whole key less one character, so the blanks
    // always fit the buffer and leave its closing zero.
    const int code_chars = static_cast<int>(code_width(table) > 0 ? code_width(table) : kCodeKeyLength - 1);
    std::memset(code, ' ', static_cast<size_t>(code_chars));
    uint16_t ended = 0;
    pick_from_list(&d, code, &ended, code_chars, title);
    if (ended != keys::kEnter) return;
    CodeRecord record{};
    const int codes = handles_[kDeskCodes];
    if (check_file_error("read", codes, read_code(codes, table, std::string_view(code, code_chars), record)) != 0) return;
    put_text(target, width, code_description(record));
    paint_form_values(field, field, records_);
}

void ContactScreen::names_changed() {
    format_contact_full_name(full_name_, *contact_);
    apply_phone_style();
    // Leaving the last name can renew the salutation as well, while the other call, with field 0,
    // renews just the full name.
    if (ix_.left == kLastNameField &&
        build_salutation(*contact_, desk_settings().option_words[kOptionFormal] == 1, old_name_)) {
        blank_columns(kSalutationRow, kNumberColumn, 30);
        paint_form_values(kSalutationField, kSalutationField, records_);
        // The names now used become the old ones, so the next change is measured against them.
        std::memcpy(old_name_, contact_->prefix, kOldNameSize);
    }
    blank_columns(kFullNameRow, kNumberColumn, 35);
    // A negative number means that there is no such field to paint. With a blank last name the row
    // just cleared stays empty.
    const int full_name = full_name_field();
    if (!field_is_blank(contact_->last_name) && full_name >= 0) paint_form_values(full_name, full_name, records_);
}

// The hooks of page "34" after the field just left.
void ContactScreen::field_hooks(uint16_t*) {
    // The numbers below are fields of page "34" and would mean others on an extra page.
    if (page_state_ != 0) return;
    if (ix_.left == kZipField && territories_ != nullptr &&
        assign_rep_by_territory(territories_, contact_.get(), kZipOffset, kContactOwnerAt, new_flag_))
        paint_form_values(kZipField + 1, 0, records_);
    switch (ix_.left) {
        case 0:
        case kLastNameField:
            // An empty screen has no names to format.
            if (shown_present()) names_changed();
            break;
        case kPhoneField: fill_fax_area_code(offsetof(ContactRecord, fax), kPhoneField); break;
        case kNameField: confirm_name_change(kNameField); break;
        default: break;
    }
}

void ContactScreen::show_found() {
    // The same order as in read_for_screen: first the company, then its address, then the name.
    read_company_of_contact();
    if (contact_->use_company_address == 'Y') take_company_address(company_);
    format_contact_full_name(full_name_, *contact_);
}

// PgUp and PgDn go on from the contact on screen.
void ContactScreen::before_browse() {
    // Without a contact there is no place to go on from, and the browse keeps the one it had.
    if (!shown_present()) return;
    // The contact is read again to set the file's place, into a record of its own, so that entries
    // on the screen are not overwritten.
    ContactRecord here{};
    check_file_error("read", data(), read_contact(data(), std::string_view(contact_->record_number, kRecordIdSize), here));
    reposition_browse_key(data(), pair_);
}

// The code chosen goes in, the key becomes Enter.
KeyResult ContactScreen::pick_prefix(uint16_t& key) {
    pick_code(static_cast<char>(CodeTable::Prefixes), "Prefixes", contact_->prefix, sizeof contact_->prefix,
              kPrefixField);
    // This also happens when the list was left without a choice, so F7 does not come round again
    // for the same field.
    key = keys::kEnter;
    return KeyResult::kStay;
}

KeyResult ContactScreen::pick_job_title(uint16_t& key) {
    pick_code(static_cast<char>(CodeTable::JobTitles), "Titles", contact_->job_title, sizeof contact_->job_title,
              kJobTitleField);
    // As with the prefix, the turn goes on as after Enter, whether or not a title was chosen.
    key = keys::kEnter;
    return KeyResult::kStay;
}

// F3 on the main page: the contact saved, a new number asked for next turn.
KeyResult ContactScreen::add_contact(uint16_t&) {
    release();
    std::memset(pending_, '0', kRecordIdSize);
    clear_form_fields(0);
    ix_.clear();
    // Starts at byte 2, the point where the form's values begin. The computed name is not reached
    // by this and is cleared next.
    clear_from(2);
    clear_names();
    return KeyResult::kStay;
}

// The key that ended the activities decides the way on: F4 to the extra pages, F3 back to the
// contact, and any other key leaves the contact, provided that it could be saved.
KeyResult ContactScreen::open_activities(uint16_t& key) {
    load_page("04", false);
    int result = 0;
    const uint16_t ended =
        run_activity_screen(handles_, *contact_, &result, full_name_, run_contact_alt_bar, saved_contact_.get(), nullptr);
    if (ended == keys::kF4) {
        // The paging starts again from the main page, not from the activity page.
        page_state_ = 0;
        show_extra_page();
        return KeyResult::kStay;
    }
    main_page(false);
    // Checked before the ending key is looked at: an unsaved contact stays on screen even when the
    // user wanted to leave.
    if (!saved_for_f10()) return KeyResult::kStay;
    if (ended == keys::kF3) {
        paint_all();
        ix_.set_all(1);
        return KeyResult::kStay;
    }
    // The key that ended the activities becomes Esc for the rest of this turn, and the contact is
    // taken off the screen.
    key = keys::kEsc;
    empty_screen();
    return KeyResult::kStay;
}

KeyResult ContactScreen::copy_contact(uint16_t&) {
    // The lock belongs to the original number, so it is given up before the new number is asked
    // for.
    release();
    if (ask_new_contact_number(*contact_, handles_)) {
        ask_use_company_address(*contact_);
        copied_ = true;
        // A copy is meant for another person at the same address, so the names, the salutation,
        // the job title and the activity summary go. No paint follows in this method, so their
        // places on the screen are cleared as well.
        std::memset(shown_ + kCopiedBlankFrom, ' ', kCopiedBlankSize);
        clear_area(17, 13, 18, 43);
        blank_columns(kFullNameRow, kNumberColumn, 35);
        clear_area(12, 13, 16, 32);
        clear_area(12, 55, 16, 78);
    } else {
        clear_to_empty();
    }
    ix_.clear();
    // Must follow the clear above, which would wipe it out. read_for_screen takes it as the start
    // field: 9 with the company's address, 2 with one of the contact's own.
    ix_.next = contact_->use_company_address == 'Y' ? kAddressFromCompanyField : kFirstNameField;
    return KeyResult::kStay;
}

template <auto Action>
constexpr auto act = member_action<ContactScreen, Action>;

// A save that leaves the contact unsaved keeps the user on it. The first
// key of a screen for all contacts opens the find dialog (on the empty
// main page, with nothing to save).
const KeyRow<ContactScreen> ContactScreen::kKeys[] = {
    {.key = kStartWithFind, .action = act<&ContactScreen::find_records>},
    {.key = keys::kF7, .action = act<&ContactScreen::pick_prefix>, .when = key_needs::kMainPage | kLeftPrefix},
    {.key = keys::kF7, .action = act<&ContactScreen::pick_job_title>, .when = key_needs::kMainPage | kLeftJobTitle},
    {.key = keys::kF3, .action = act<&ContactScreen::add_contact>,
     .needs = key_needs::kRecordShown | key_needs::kSavedFirst, .when = key_needs::kMainPage},
    {.key = keys::kF3, .action = act<&ContactScreen::back_to_main_page>},
    {.key = keys::kF4, .action = act<&ContactScreen::show_next_page>,
     .needs = key_needs::kRecordShown | key_needs::kLabelShown},
    {.key = keys::kF5, .action = act<&ContactScreen::open_activities>,
     .needs = key_needs::kRecordShown | key_needs::kSavedFirst},
    {.key = keys::kAltF5, .action = act<&ContactScreen::open_activities>,
     .needs = key_needs::kRecordShown | key_needs::kSavedFirst},
    {.key = keys::kF6, .action = act<&ContactScreen::copy_contact>,
     .needs = key_needs::kRecordShown | key_needs::kMainPage | key_needs::kSavedFirst},
};

KeyResult ContactScreen::act_on_own_key(uint16_t& key) { return dispatch_key<ContactScreen>(*this, kKeys, key); }

void ContactScreen::finish() {
    // Done after the last turn, just before control goes back to the caller; without a selection
    // the active key is left alone.
    if (has_selection(handles_)) set_form_active_key(9);
}

}  // namespace

// handles and company stay the caller's. After the return company may be another one than before,
// so the caller has to compare the numbers; if the screen cannot open, it is unchanged.
void run_contact_screen(DeskHandles& handles, CompanyRecord& company, const TerritoryTable* territories,
                        const char* contact_number) {
    ContactScreen screen(handles, company, territories);
    if (!screen.open()) return;
    screen.start(contact_number);
    screen.run();
    screen.finish();
}

// The activity listings: the questions, the walk that writes a listing's
// lines to the work file in chunks, the 14-line window over them, the
// searches, and the keys of the contact and company listings (choose,
// add, complete, delete, print, view a letter, open a contact).
#include "desk/activities/activity_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "desk/activities/activity_printout.h"
#include "desk/activities/activity_text.h"
#include "desk/activities/listing_work_file.h"
#include "desk/comm_block.h"
#include "desk/contact_name.h"
#include "desk/desk_services.h"
#include "desk/phone/phone_dialler.h"
#include "desk/desk_settings.h"
#include "lib/dates/display_formats.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"
#include "tasks/steps/delete_steps.h"

using namespace keys;

namespace {

constexpr int kFirstRow = 7;
constexpr int kLastRow = 20;
constexpr int kWindowLines = kLastRow - kFirstRow + 1;   // 14
constexpr int kChunkLines = 20;
constexpr int kTitleRow = 6;
constexpr int kMessageRow = 22;
// Used by find_line for its progress mark: from the 40th line on it shows the searching message,
// then turns the mark once per 40 lines.
constexpr int kSearchReport = 40;         // lines read before a search shows it works
constexpr size_t kRuleWidth = 78;
constexpr unsigned char kRuleChar = 0xC4;
// The last byte of an activity line's text is not shown. It holds 'I' while the follow-up is open,
// else a blank, and find_line tests it so that a search for open follow-ups needs no read of the
// activity record. Text put into an activity line must therefore end before this byte.
constexpr size_t kOpenFlag = sizeof(ListingLine::text) - 1;
constexpr char kListingEnd[] = " End of Activity Listing ";
constexpr const char* kLetterCodes[] = {"LTS", "ALS", "FXS"};

enum class Form { kLong, kFollowUps, kShort };

// What a line is; the two listings number the kinds differently.
enum Role { kActivity, kFollowUp, kCompletion, kNote, kSeparator, kEnd, kContactLine, kRoles };
// Indexed by Role, so the order must match the enum. The contact listing writes no contact line;
// its '?' just fills the slot so that role() can compare through the whole table.
constexpr char kContactKinds[kRoles] = {'0', '1', '2', '3', '4', '5', '?'};
// The contact line takes '1' here and moves the later kinds up by one, so a follow-up is '2' where
// the contact listing has '1'. Code elsewhere has to compare roles, not the stored characters.
constexpr char kCompanyKinds[kRoles] = {'0', '2', '3', '4', '5', '6', '1'};

const char* title_of(Form form) {
    switch (form) {
        case Form::kFollowUps: return " Follow-Ups to be completed ";
        case Form::kShort: return " Activity Listing - Short Form ";
        default: return " Activity Listing - Long Form ";
    }
}

// Esc stops a chunk of lines or a search that takes its time; keys typed
// ahead of work that is quick stay for the keys that follow it.
constexpr int64_t kSlowWorkMs = 250;
// The time is tested first, so during the first 250 ms the keyboard is not looked at and a waiting
// Esc stays for the key loop.
bool esc_during(int64_t started) {
    return monotonic_ms() - started > kSlowWorkMs && take_waiting_key_if(kEsc);
}

std::string rule() { return std::string(kRuleWidth, static_cast<char>(kRuleChar)); }

// Copies without a closing zero and without padding. The line must have been zeroed beforehand, as
// new_line does, since piece() finds the end of a short text by the zero bytes left behind it.
void put(char* at, const std::string& text, size_t room) { std::memcpy(at, text.data(), std::min(text.size(), room)); }

// The text of a line up to its first zero byte, at most n characters.
std::string piece(const char* at, size_t n) { return std::string(at, strnlen(at, n)); }

bool modem_present() { return desk_settings().option_words[kOptionModemPresent] == 1; }

class Listing {
public:
    // The contact's listing or the company's; their keys are a page each of the key table.
    enum Page { kContactPage = 0, kCompanyPage = 1 };
    // The line size is chosen from company_, which works because members are initialised in the
    // order of their declaration and company_ is declared before file_. Moving file_ above it
    // would read an unset flag.
    Listing(DeskHandles& handles, Page of) : handles_(handles), company_(of == kCompanyPage),
        file_(company_ ? kCompanyListingLineSize : kContactListingLineSize) {}

    // The contact listing of `contact`, or the company listing of `company`.
    void for_contact(ContactRecord& contact, const char* display_name) {
        contact_ = &contact;
        display_name_ = display_name;
    }
    // The scratch record becomes contact_ and is overwritten with the contact of whichever
    // activity is being written or printed. Its content between two actions means nothing.
    void for_company(const CompanyRecord& company, ContactRecord& scratch) {
        company_record_ = &company;
        contact_ = &scratch;
    }
    // The questions (unless the start is automatic): false when left with Esc.
    bool ask(ListingStart start);
    // Title, work file and first lines: kListingLeft without a work file,
    // Esc when nothing is listed, else 0 (the window is shown).
    int open(Form form);
    uint16_t run_contact_keys(WorkingActivity& chosen, bool* changed, const char* today);
    uint16_t run_company_keys(char* contact_number);

private:
    enum class Search { kNextActivity, kPreviousActivity, kOpenFollowUp, kEnd };
    char kind(Role r) const { return (company_ ? kCompanyKinds : kContactKinds)[r]; }
    // The inverse of kind(). A character that is in neither slot of the table, such as the zero of
    // a cleared line, counts as a note, so a line that could not be read is not taken for an
    // activity, a completion or the end.
    Role role(const ListingLine& l) const {
        for (int r = 0; r < kRoles; ++r)
            if (kind(static_cast<Role>(r)) == l.kind) return static_cast<Role>(r);
        return kNote;
    }
    // Number of the work file line under the cursor, counted from 0. With top_ at 28 and the
    // cursor on row 10 it is 28 + 10 - 7 = 31. It can lie past the last line after a delete or a
    // short chunk, so callers compare it with file_.lines().
    long cursor_line() const { return top_ + row_ - kFirstRow; }
    // The line is zeroed before the read, so bytes that the read does not fill are zero and the
    // texts in it end properly.
    bool read_line(long n, ListingLine& l) const {
        std::memset(&l, 0, sizeof l);
        return file_.read(n, &l);
    }
    // Writing at index lines() appends, because lines are numbered from 0.
    void write_line(const ListingLine& l) { file_.write(file_.lines(), &l); }
    // Every kind of line gets the date, sequence and record number of its activity. That is what
    // lets the keys work from a note or follow-up line as well as from the activity line itself.
    ListingLine new_line(const ActivityRecord& a, Role r) const {
        ListingLine l{};
        std::memcpy(l.activity_date, a.activity_date, sizeof l.activity_date);
        l.sequence = a.sequence;
        l.kind = kind(r);
        std::memcpy(l.record_number, a.record_number, sizeof l.record_number);
        return l;
    }

    // Writing.
    int write_lines();
    // Reads the next activity in the chosen order into `a` and gives 0, or the file status when
    // there is none. first_of_call must be true for the first read of each chunk, as other reads
    // may have moved the file's place since the last one.
    int16_t next_activity(ActivityRecord& a, bool first_of_call);
    bool belongs(const ActivityRecord& a) const;
    bool listed(const ActivityRecord& a) const;
    void write_activity_lines(ActivityRecord& a);
    void write_end_line();
    // Writes until line n exists or the listing is done; false when it does not.
    bool ensure_line(long n);

    // The window.
    void show_window(int d);
    void draw_row(int row, long n);
    void place_cursor_on_last_line();

    // Searches and actions.
    void find_line(Search how);
    ActivityKey cursor_key() const;
    bool read_cursor_activity(ActivityRecord& a);
    long activity_line_of(long n) const;
    void complete(const char* today, bool* changed);
    bool delete_listed_activity();
    void print_cursor_activity();
    void view_cursor_letter();
    void show_key_help() const;
    uint16_t read_key_at_cursor();

public:
    // The condition of the key table (see kKeys).
    static constexpr uint32_t kModemPresent = key_needs::kScreenOwn;
    // Answers the one condition that a row of kKeys can set; a row with a different need would be
    // refused.
    bool check(uint32_t need, uint16_t) { return need == kModemPresent && modem_present(); }

private:
    uint16_t run_keys(Page page);
    // Leaving takes two parts: the value for the caller in result_ and kLeave to end the loop in
    // run_keys. An action that returned kLeave alone would hand back an old result_.
    KeyResult leave_with(uint16_t key) {
        result_ = key;
        return KeyResult::kLeave;
    }
    static const KeyRow<Listing> kKeys[];
    static KeyResult line_up(Listing& l, uint16_t& key);
    static KeyResult line_down(Listing& l, uint16_t& key);
    static KeyResult window_up(Listing& l, uint16_t& key);
    static KeyResult window_down(Listing& l, uint16_t& key);
    static KeyResult to_first_line(Listing& l, uint16_t& key);
    static KeyResult to_last_line(Listing& l, uint16_t& key);
    static KeyResult to_next_activity(Listing& l, uint16_t& key);
    static KeyResult to_previous_activity(Listing& l, uint16_t& key);
    static KeyResult to_open_follow_up(Listing& l, uint16_t& key);
    static KeyResult choose_cursor_activity(Listing& l, uint16_t& key);
    static KeyResult add_activity(Listing& l, uint16_t& key);
    static KeyResult complete_cursor_activity(Listing& l, uint16_t& key);
    static KeyResult delete_cursor_activity(Listing& l, uint16_t& key);
    static KeyResult print_activity_at_cursor(Listing& l, uint16_t& key);
    static KeyResult view_letter_at_cursor(Listing& l, uint16_t& key);
    static KeyResult contact_listing_help(Listing& l, uint16_t& key);
    static KeyResult company_listing_help(Listing& l, uint16_t& key);
    static KeyResult dial_contact(Listing& l, uint16_t& key);
    static KeyResult choose_cursor_contact(Listing& l, uint16_t& key);
    static KeyResult close_and_leave(Listing& l, uint16_t& key);

    DeskHandles& handles_;
    bool company_;
    ListingWorkFile file_;
    ContactRecord* contact_ = nullptr;
    const CompanyRecord* company_record_ = nullptr;
    const char* display_name_ = nullptr;
    Form form_ = Form::kLong;
    bool descending_ = true;
    char filter_[4] = {};
    bool done_ = false;
    // Advanced by write_activity_lines, not by the reading, so activities that were read but not
    // listed after it are read and turned down again by the next chunk.
    ActivityKey resume_;                       // contact listing: key 0 of the last written
    bool walk_started_ = false;                // company listing: the walk on key 1
    char last_key1_[18] = {};
    char last_key0_[19] = {};
    // One record shared by the walk and by complete, delete and print. None of them may count on
    // its content from an earlier call, which is why the walk keeps its place in separate keys.
    // The allocation can give null; open() tests it before the first use.
    std::unique_ptr<ActivityRecord> activity_{new (std::nothrow) ActivityRecord()};
    long top_ = 0;
    int row_ = kFirstRow;
    // What the keys of a run work on and give back.
    WorkingActivity* chosen_ = nullptr;
    bool* changed_ = nullptr;
    const char* today_ = nullptr;
    char* contact_number_ = nullptr;
    uint16_t result_ = 0;
};

// Leaves descending_ and filter_ for open() and the walk. The automatic start keeps the defaults:
// newest first and no code filter.
bool Listing::ask(ListingStart start) {
    const RunSettings& rs = run_settings();
    descending_ = true;
    std::memset(filter_, 0, sizeof filter_);
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    if (start == ListingStart::kAutomatic) return true;
    show_message_at(kMessageRow, 2, rs.prompt_colour, kMsgListOrderQuestion);
    show_message_at(kMessageRow + 1, 2, rs.prompt_colour, kMsgListOrderAnswers);
    wait_key_with_clock(kMessageRow + 1, 2);
    const uint16_t order = get_key();
    if (order == kEsc) return false;
    // Just A or a gives the ascending order; another key, Enter included, keeps the descending
    // one.
    descending_ = !(order == 'A' || order == 'a');
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    show_message_at(kMessageRow, 2, rs.prompt_colour, kMsgListCodeQuestion);
    show_message_at(kMessageRow + 1, 2, rs.prompt_colour, kMsgListCodeLabel);
    char code[4] = "   ";
    if (edit_field(code, kMessageRow + 1, 17, 3, 'A', nullptr, 1) == kEsc) return false;
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    std::memcpy(filter_, code, 3);
    return true;
}

int Listing::open(Form form) {
    const RunSettings& rs = run_settings();
    form_ = company_ ? Form::kLong : form;
    show_message_at(kMessageRow, 2, rs.prompt_colour, kMsgSearching);
    // Cuts blanks from the right end so that filter_ works as a prefix: "AB " becomes "AB", and
    // three blanks become an empty filter, which lets every code through. A blank before a letter
    // stays, because the loop stops at the first other character.
    for (int i = 2; i >= 0 && (filter_[i] == ' ' || filter_[i] == '\0'); --i) filter_[i] = '\0';
    write_text_at(kTitleRow, 1, rs.frame_colour, rule().c_str(), 0);
    const char* title = title_of(form_);
    // Centres the title on the 80 columns over the rule just drawn. The long form's title has 30
    // characters, so it starts at column (80 - 30) / 2 = 25.
    write_text_at(kTitleRow, (80 - static_cast<int>(std::strlen(title))) / 2, rs.prompt_colour, title, 0);
    if (!activity_ || !file_.open()) {
        show_message_box(kMsgPlainText, "Unable to open work file");
        return kListingLeft;
    }
    done_ = false;
    walk_started_ = false;
    top_ = 0;
    row_ = kFirstRow;
    // Sets the starting key for the contact walk: the record number, and for the descending order
    // nines in the 9 bytes of date and sequence behind it. The nines place the start after the
    // contact's dates, so that reading backward meets the latest activity first.
    resume_ = ActivityKey{};
    std::memcpy(resume_.bytes, contact_->record_number, kRecordIdSize);
    if (descending_) std::memset(resume_.bytes + kRecordIdSize, '9', 9);
    // Only the first chunk is written here; ensure_line adds more as the cursor, the window or a
    // search asks for it.
    write_lines();
    if (file_.lines() == 0) {
        show_message_box(kMsgNothingFound);
        file_.close();
        return kEsc;
    }
    show_key_help();
    show_window(0);
    return 0;
}

void Listing::show_key_help() const {
    const RunSettings& rs = run_settings();
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    show_message_at(kMessageRow, 2, rs.prompt_colour, company_ ? kMsgCompanyListingKeys1 : kMsgListingKeys1);
    show_message_at(kMessageRow + 1, 2, rs.prompt_colour, company_ ? kMsgCompanyListingKeys2 : kMsgListingKeys2);
}

// ---- writing ------------------------------------------------------------

bool Listing::belongs(const ActivityRecord& a) const {
    if (company_)
        return std::memcmp(a.company_number, company_record_->company_number, sizeof a.company_number) == 0;
    return std::memcmp(a.record_number, contact_->record_number, kRecordIdSize) == 0;
}

// Decides whether an activity gets lines; one that is turned down is skipped and the walk goes on.
// This differs from belongs(), whose false ends the walk.
bool Listing::listed(const ActivityRecord& a) const {
    // A private activity is listed just for those who may change the record it is seen through:
    // the company's owner field counts in the company listing, the contact's in the contact
    // listing.
    if (is_private_activity(a)) {
        const bool may = company_ ? can_change_record(company_record_, offsetof(CompanyRecord, owner))
                                  : can_change_record(contact_, offsetof(ContactRecord, owner));
        if (!may) return false;
    }
    // Compares over the length of the filter, so "AB" lets "ABC" through. An empty filter compares
    // zero characters, which is equal for any code.
    if (std::strncmp(a.activity_code, filter_, strnlen(filter_, 3)) != 0) return false;
    return form_ != Form::kFollowUps || follow_up_open(a);
}

int16_t Listing::next_activity(ActivityRecord& a, bool first_of_call) {
    const int p4 = handles_[kDeskActivities];
    // One step in the listing's direction. With a null record it moves on without handing over an
    // activity.
    auto step = [&](void* record) {
        const int16_t st = descending_ ? read_backward(p4, 0, record, sizeof(ActivityRecord))
                                       : read_forward(p4, 0, record, sizeof(ActivityRecord));
        return check_file_error("read", p4, st);
    };
    // Within a chunk nothing else reads the activities file, so its place still stands and a plain
    // step is enough.
    if (!first_of_call) return step(&a);
    if (!company_) {
        // The walk starts again at the last activity written, past it.
        if (check_file_error("start", p4, start_read(p4, 0, resume_.bytes)) == 0) step(nullptr);
        return step(&a);
    }
    ActivityKey start;
    // The first company read has no last activity to find again. It starts at the company number,
    // with nines behind it when descending, like the contact walk but on key 1.
    if (!walk_started_) {
        walk_started_ = true;
        std::memcpy(start.bytes, company_record_->company_number, sizeof a.company_number);
        if (descending_) std::memset(start.bytes + sizeof a.company_number, '9', 9);
        check_file_error("start", p4, start_read(p4, 1, start.bytes));
        return step(&a);
    }
    // Other reads of P4.DAT (printing, a letter) moved its place: find the
    // last activity written among those of its company and date again.
    std::memcpy(start.bytes, last_key1_, sizeof last_key1_);
    check_file_error("start", p4, start_read(p4, 1, start.bytes));
    // Key 1 is shared by activities of one company on one date, so the start lands on the first of
    // that group. The loop passes over those already listed until key 0 matches the last one
    // written. If the last written was the second of three, the first is passed, the second
    // matches, and the step after it gives the third.
    for (;;) {
        const int16_t st = step(&a);
        if (st != 0) return st;
        // Put together in the same way as last_key1_ in write_activity_lines: company number, then
        // date. Both places must change together or the group would not be recognised.
        char key1[sizeof last_key1_];
        std::memcpy(key1, a.company_number, sizeof a.company_number);
        std::memcpy(key1 + sizeof a.company_number, a.activity_date, sizeof a.activity_date);
        // The group is over before the last written one turned up, so the record already read is
        // the one to list and must not be stepped over.
        if (std::memcmp(key1, last_key1_, sizeof key1) != 0) return 0;   // the next one
        if (std::memcmp(a.record_number, last_key0_, sizeof last_key0_) == 0) return step(&a);
    }
}

// Appends one activity as a block: separator, activity, contact (company listing), follow-up,
// completion and, in the long form, its notes. The first activity of a contact listing with two
// notes takes 5 lines; the same one further down takes 6, with its separator.
void Listing::write_activity_lines(ActivityRecord& a) {
    const int p3 = handles_[kDeskCodes];
    resume_ = key_of(a);
    // The 19 bytes run from record_number on through the date and sequence behind it, which lie in
    // the record in the order of key 0.
    std::memcpy(last_key0_, a.record_number, sizeof last_key0_);
    std::memcpy(last_key1_, a.company_number, sizeof a.company_number);
    std::memcpy(last_key1_ + sizeof a.company_number, a.activity_date, sizeof a.activity_date);
    if (file_.lines() > 0) {
        ListingLine sep = new_line(a, kSeparator);
        put(sep.text, rule(), kRuleWidth);
        write_line(sep);
    }
    ListingLine l = new_line(a, kActivity);
    // The text has fixed places: date at 0, code at 10, description at 13, amount at 33. draw_row
    // reads them at the same offsets, so a change here needs the same change there.
    put(l.text, format_date(a.activity_date), 10);
    put(l.text + 10, piece(a.activity_code, 3), 3);
    put(l.text + 13, code_description_text(p3, '0', a.activity_code, "read"), kCodeDescriptionWidth);
    put(l.text + 33, activity_amount_text(a), 13);
    l.text[kOpenFlag] = follow_up_open(a) ? 'I' : ' ';
    write_line(l);

    if (company_) {
        ListingLine c = new_line(a, kContactLine);
        ContactRecord& who = *contact_;
        char text[120];
        if (check_file_error("read", handles_[kDeskContacts],
                             read_contact(handles_[kDeskContacts], std::string_view(a.record_number, kRecordIdSize),
                                          who)) == 0) {
            char name[kFullNameWidth];
            format_contact_full_name(name, who);
            char phone[21];
            // Control characters, zeros among them, become blanks. A zero would end the string
            // early for snprintf, which would then pad the number on the left and shift its digits
            // within the 20 columns.
            for (int i = 0; i < 20; ++i)
                phone[i] = static_cast<unsigned char>(who.phone[i]) < ' ' ? ' ' : who.phone[i];
            phone[20] = '\0';
            // Name at 0, phone at 35, extension at 55. The precisions cut what is too long, so the
            // later parts keep their places.
            std::snprintf(text, sizeof text, "%35.35s%20.20s%4.4s", std::string(name, 35).c_str(), phone,
                          piece(who.extension, 4).c_str());
        } else {
            // The text is exactly as wide as the name column: 7 for "Record ", 10 for the number,
            // 10 for " Not Found" and 8 blanks make 35. The phone's place behind it stays zero and
            // shows as empty.
            std::snprintf(text, sizeof text, "Record %10.10s Not Found%8s", piece(a.record_number, 10).c_str(), "");
        }
        put(c.text, text, sizeof c.text - 1);
        write_line(c);
    }

    // A code and its description, when the code is not blank.
    auto put_coded = [p3](char* at, char table, const char* code) {
        if (field_is_blank(code, 3)) return;
        put(at, piece(code, 3), 3);
        put(at + 3, code_description_text(p3, table, code, "read"), kCodeDescriptionWidth);
    };
    ListingLine f = new_line(a, kFollowUp);
    put(f.text, format_date(a.follow_up_date), 10);
    put_coded(f.text + 10, '1', a.follow_up_code);
    put_coded(f.text + 33, '2', a.account_rep);
    write_line(f);

    ListingLine done = new_line(a, kCompletion);
    put(done.text, format_date(a.completed_on), 10);
    put_coded(done.text + 10, '2', a.completed_by);
    write_line(done);

    // The notes are what sets the long form apart. The other two forms end each activity with its
    // completion line.
    if (form_ != Form::kLong) return;
    for (int n = 0; n < kNoteLines; ++n) {
        std::string note(note_line(a, n));
        while (!note.empty() && note.back() == ' ') note.pop_back();
        if (note.empty()) continue;
        ListingLine t = new_line(a, kNote);
        put(t.text, note, kNoteLineWidth);
        write_line(t);
    }
}

// The end line takes over the key of the line before it, so choosing or printing with the cursor
// on it acts on the last activity. The copy has to be made before the append, while lines() - 1 is
// still that last line.
void Listing::write_end_line() {
    ListingLine end{};
    ListingLine last{};
    if (read_line(file_.lines() - 1, last)) {
        std::memcpy(&end, &last, offsetof(ListingLine, kind));
        std::memcpy(end.record_number, last.record_number, sizeof end.record_number);
    }
    end.kind = kind(kEnd);
    put(end.text, rule(), kRuleWidth);
    write_line(end);
}

// Gives 1 when Esc stopped it and 0 otherwise. After a stop done_ stays false, so a later call
// goes on from the last activity written.
int Listing::write_lines() {
    if (done_) return 0;
    const long before = file_.lines();
    const int64_t started = monotonic_ms();
    bool first = true;
    // The count is tested between activities, so a block is not split: at 18 new lines an activity
    // of 8 is still written whole and the chunk has 26. Activities that are not listed add no
    // lines, so a narrow filter can keep this loop running for long; hence the test for Esc on
    // each pass.
    while (file_.lines() - before < kChunkLines) {
        if (esc_during(started)) return 1;
        ActivityRecord& a = *activity_;
        std::memset(&a, 0, sizeof a);
        const int16_t st = next_activity(a, first);
        first = false;
        // A status other than 0, end of file or an error, ends the listing just as a foreign
        // activity does.
        if (st != 0 || !belongs(a)) {
            done_ = true;
            // No end line for an empty listing: open() knows by lines() being 0 that nothing was
            // found.
            if (file_.lines() > 0) write_end_line();
            return 0;
        }
        if (listed(a)) write_activity_lines(a);
    }
    return 0;
}

bool Listing::ensure_line(long n) {
    while (n >= file_.lines() && !done_)
        if (write_lines() != 0) break;
    return n < file_.lines();
}

// ---- the window ---------------------------------------------------------

void Listing::draw_row(int row, long n) {
    const RunSettings& rs = run_settings();
    // The row is cleared first, so a row past the last line comes out blank and nothing of a
    // longer line stays behind a shorter one.
    clear_area(row, 1, row, 78);
    ListingLine l;
    if (!read_line(n, l)) return;
    const char* t = l.text;
    int column = 1;
    // Writes a part and moves the column by its full length. Parts are cut at column 78 to spare
    // the frame: from column 70 at most 79 - 70 = 9 characters are written.
    auto show = [&](int colour, const std::string& text) {
        if (column <= 78) write_text_at(row, column, colour, text.substr(0, 79 - column).c_str(), 0);
        column += static_cast<int>(text.size());
    };
    char buf[100];
    // The widths pad short or empty parts, so the labels after them stay in the same columns from
    // row to row.
    auto fmt = [&](const char* format, const std::string& a, const std::string& b = {}) {
        std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
        return std::string(buf);
    };
    // The label, the line's date and its code with the description.
    auto date_and_code = [&](const char* label) {
        show(rs.prompt_colour, label);
        show(rs.data_colour, fmt("%10.10s", piece(t, 10)));
        show(rs.prompt_colour, " Code: ");
        show(rs.data_colour, fmt("%3.3s %18.18s", piece(t + 10, 3), piece(t + 13, 20)));
    };
    switch (role(l)) {
        case kActivity:
            date_and_code("      Activity: ");
            show(rs.prompt_colour, " Amount: ");
            show(rs.data_colour, piece(t + 33, 13));
            break;
        case kFollowUp:
            date_and_code("  Follow-up On: ");
            show(rs.prompt_colour, " Rep: ");
            show(rs.data_colour, fmt("%3.3s %13.13s", piece(t + 33, 3), piece(t + 36, 20)));
            break;
        case kCompletion:
            show(rs.prompt_colour, "  Completed On: ");
            show(rs.data_colour, fmt("%10.10s", piece(t, 10)));
            show(rs.prompt_colour, fmt("%20s Completed By: ", ""));
            show(rs.data_colour, fmt("%3.3s %13.13s", piece(t + 10, 3), piece(t + 13, 20)));
            break;
        case kNote: {
            std::string note = piece(t, kNoteLineWidth);
            while (!note.empty() && note.back() == ' ') note.pop_back();
            show(rs.data_colour, note);
            break;
        }
        case kSeparator:
        case kEnd:
            show(rs.frame_colour, piece(t, kRuleWidth));
            // Written after the rule, since it lies over it.
            if (role(l) == kEnd) write_text_at(row, 3, rs.prompt_colour, kListingEnd, 0);
            break;
        case kContactLine: {
            show(rs.prompt_colour, "  Contact Name: ");
            show(rs.data_colour, fmt("%35.35s", piece(t, 35)));
            show(rs.prompt_colour, "   Phone: ");
            // One byte more than is copied, and zeroed, so the 20 characters end as a string. The
            // extension stored behind them is not shown.
            char phone[21] = {};
            std::memcpy(phone, t + 35, 20);
            show(rs.data_colour, format_phone(phone));
            break;
        }
        default: break;
    }
}

// With 40 lines and top_ at 30 the last line is 39 and the cursor goes to row 7 + 39 - 30 = 16.
// The clamp holds it on row 7 or 20 when the last line lies outside the window.
void Listing::place_cursor_on_last_line() {
    const long last = file_.lines() - 1;
    row_ = static_cast<int>(std::clamp<long>(kFirstRow + last - top_, kFirstRow, kLastRow));
}

// 0 redraws the window as it stands, 1 and -1 move it by a line, and plus or minus kWindowLines by
// a page. The moves set top_ and then call this again with 0 to draw.
void Listing::show_window(int d) {
    if (d == 0) {
        for (int r = kFirstRow; r <= kLastRow; ++r) draw_row(r, top_ + r - kFirstRow);
        return;
    }
    // The line that has to exist for the move: for one line down it is the one just below the
    // window, otherwise the new top line.
    const long wanted = d == 1 ? top_ + kWindowLines : top_ + d;
    // Already at the top, so a move up just takes the cursor to the first row. A window a few
    // lines down goes on instead and is stopped at 0 further below.
    if (wanted < 0 && top_ == 0) {
        row_ = kFirstRow;
        return;
    }
    ensure_line(std::max<long>(wanted, 0) + (d == kWindowLines ? kWindowLines - 1 : 0));
    // There is no further page, so the cursor goes to the last line. In a listing of 12 lines page
    // down puts it on row 7 + 11 = 18.
    if (done_ && wanted >= file_.lines()) {
        place_cursor_on_last_line();
        return;
    }
    if (d == 1 || d == -1) {
        top_ += d;
    } else if (d > 0) {
        long next = top_ + d;
        // The last page is kept full. With 30 lines and top_ at 14 the next top would be 28,
        // leaving two lines in view, so it becomes 30 - 14 = 16. This is possible just when the
        // end is known, hence the test of done_.
        if (done_ && next + kWindowLines > file_.lines()) next = std::max<long>(0, file_.lines() - kWindowLines);
        if (next <= top_) {
            row_ = kLastRow;
            place_cursor_on_last_line();
            return;
        }
        top_ = next;
    } else {
        top_ = std::max<long>(0, top_ + d);
    }
    show_window(0);
    // If the new window has fewer lines than rows, the cursor may stand below the last one; it is
    // taken back to a line that exists.
    if (cursor_line() >= file_.lines()) place_cursor_on_last_line();
}

// ---- searches and actions -----------------------------------------------

void Listing::find_line(Search how) {
    const RunSettings& rs = run_settings();
    const bool up = how == Search::kPreviousActivity;
    const bool report = how == Search::kOpenFollowUp || how == Search::kEnd;
    long n = cursor_line();
    long found = -1;
    int read = 0;
    static const char kTurns[] = "|/-\\";
    const int64_t started = monotonic_ms();
    for (;;) {
        if (esc_during(started)) break;
        n += up ? -1 : 1;
        if (n < 0 || !ensure_line(n)) break;
        ListingLine l;
        read_line(n, l);
        if (report && ++read >= kSearchReport) {
            if (read == kSearchReport) show_message_at(kMessageRow, 2, rs.prompt_colour, kMsgSearching);
            // The mark turns at 40, 80, 120 and so on: 40 / 40 % 4 = 1 picks '/', 80 gives '-',
            // 120 the backslash and 160 the bar.
            if (read % kSearchReport == 0) {
                const char mark[4] = {'[', kTurns[(read / kSearchReport) % 4], ']', '\0'};
                write_text_at(kMessageRow, 15, rs.prompt_colour, mark, 0);
            }
        }
        if (how == Search::kEnd) continue;
        const bool activity_line = role(l) == kActivity;
        if (activity_line && (how != Search::kOpenFollowUp || l.text[kOpenFlag] == 'I')) {
            found = n;
            break;
        }
    }
    // The searching message stood in the rows of the key help, so the help is drawn again.
    if (report) show_key_help();
    if (found >= 0) {
        if (found >= top_ && found - top_ < kWindowLines - 1) {
            row_ = static_cast<int>(kFirstRow + found - top_);
        } else {
            top_ = found;
            row_ = kFirstRow;
            show_window(0);
        }
        return;
    }
    if (how == Search::kOpenFollowUp) {
        show_message_box(kMsgNoOpenFollowUp);
    } else if (how == Search::kEnd && file_.lines() > kWindowLines) {
        top_ = file_.lines() - kWindowLines;
        row_ = kFirstRow;
        show_window(0);
    }
}

// Builds key 0 from the line under the cursor: record number, date, and the sequence in the last
// byte. Callers have to make sure that the line exists, as nothing is filled in without it.
ActivityKey Listing::cursor_key() const {
    ListingLine l;
    ActivityKey key;
    if (!read_line(cursor_line(), l)) return key;
    // In the company listing each activity may have a different contact, so the number comes from
    // the line; the contact listing has one contact and takes it from there.
    std::memcpy(key.bytes, company_ ? l.record_number : contact_->record_number, kRecordIdSize);
    std::memcpy(key.bytes + kRecordIdSize, l.activity_date, sizeof l.activity_date);
    key.bytes[kActivityKeyLength - 1] = static_cast<char>(l.sequence);
    return key;
}

// The work file holds texts for display, so the actions fetch the stored record by its key. The
// read moves the place in the activities file, which next_activity allows for at the start of the
// next chunk.
bool Listing::read_cursor_activity(ActivityRecord& a) {
    if (cursor_line() >= file_.lines()) return false;
    const ActivityKey key = cursor_key();
    std::memset(&a, 0, sizeof a);
    const int p4 = handles_[kDeskActivities];
    return check_file_error("read", p4, read_stored(p4, KeyText(std::string_view(key.bytes, kActivityKeyLength)),
                                                    &a, sizeof a)) == 0;
}

// The activity line of the activity that line n belongs to: a separator
// carries the key of the activity below it, so it leads down to that one.
long Listing::activity_line_of(long n) const {
    ListingLine l;
    if (!read_line(n, l)) return -1;
    // The separator is written just before its activity line, so that line is the next one.
    if (role(l) == kSeparator) return n + 1;
    while (n > 0 && role(l) != kActivity) read_line(--n, l);
    return n;
}

void Listing::complete(const char* today, bool* changed) {
    ContactRecord& c = *contact_;
    if (!may_change_contact(c)) {
        show_message_box(kMsgNoChangeRights);
        return;
    }
    ActivityRecord& a = *activity_;
    if (!read_cursor_activity(a)) return;
    *changed = true;
    // Without a follow-up date there is nothing to complete.
    if (field_is_blank(a.follow_up_date)) return;
    std::memcpy(a.completed_on, today, sizeof a.completed_on);
    acting_rep(c, a.completed_by);
    // The company number is part of key 1, so the activity is stored under the company the contact
    // has now.
    std::memcpy(a.company_number, c.company_number, sizeof a.company_number);
    if (!store_activity(handles_, a, c)) return;
    // The completion line, in the work file and on the screen.
    long n = activity_line_of(cursor_line());
    ListingLine l;
    while (read_line(n, l) && role(l) != kCompletion) ++n;
    // No completion line was found below the activity, so the work file stays as it is.
    if (role(l) != kCompletion) return;
    std::memset(l.text, 0, sizeof l.text);
    char text[40];
    // The line is rebuilt at the offsets that draw_row uses: date at 0, code at 10, name at 13.
    // This relies on format_date giving ten characters; a shorter date would shift the code and
    // the name.
    std::snprintf(text, sizeof text, "%s%3.3s%13.13s", format_date(a.completed_on), piece(a.completed_by, 3).c_str(),
                  code_description_text(handles_[kDeskCodes], '2', a.completed_by, "read").c_str());
    put(l.text, text, sizeof l.text - 1);
    file_.write(n, &l);
    // A cursor on a note may stand below a completion line that has already left the window; then
    // just the work file is changed.
    if (n >= top_ && n - top_ < kWindowLines) draw_row(static_cast<int>(kFirstRow + n - top_), n);
}

// True when the activity was deleted and its lines are gone. The rights, the access level and the
// question come before the stored data is touched, and the cursor is left for
// delete_cursor_activity to put right.
bool Listing::delete_listed_activity() {
    const long n = cursor_line();
    ListingLine l;
    if (!read_line(n, l)) return false;
    ContactRecord& c = *contact_;
    if (!may_change_contact(c)) {
        show_message_box(kMsgNoChangeRights);
        return false;
    }
    if (run_settings().access_level % 20 == kDeleteRefusedLevel) {
        show_message_box(kMsgDeleteRefused);
        return false;
    }
    const uint16_t answer = show_message_box(kMsgDeleteActivityOf, format_date(l.activity_date));
    if (answer != 'Y' && answer != 'y') return false;
    ActivityRecord& a = *activity_;
    std::memset(&a, 0, sizeof a);
    const ActivityKey key = cursor_key();
    // Fills the key fields of the cleared record in one copy, as they follow each other from
    // record_number on. The rest of the record stays zero.
    std::memcpy(a.record_number, key.bytes, kActivityKeyLength);
    if (!delete_activity(handles_, a, c)) return false;
    forget_deleted_activity_date(c, l.activity_date);
    // The activity's lines leave the work file, up to the next activity line.
    const long first = activity_line_of(n);
    long end = first + 1;
    ListingLine next;
    while (read_line(end, next) && role(next) != kActivity) ++end;
    file_.remove(first, end - first);
    // Rows above the deleted block keep their content. If the block starts above the window,
    // clearing begins at the first row: top_ 10 and first 7 would give row 4, which becomes 7.
    const int from = static_cast<int>(std::max<long>(kFirstRow, kFirstRow + first - top_));
    if (from <= kLastRow) clear_area(from, 1, kLastRow, 78);
    return true;
}

void Listing::print_cursor_activity() {
    ActivityRecord& a = *activity_;
    if (!read_cursor_activity(a)) return;
    if (!company_) {
        print_activity(handles_[kDeskCodes], *contact_, a, display_name_);
        return;
    }
    // One byte more than the formatted name and zeroed, since the name is copied at its full width
    // and needs a zero behind it.
    char name[kFullNameWidth + 1] = {};
    ContactRecord& who = *contact_;
    if (check_file_error("read", handles_[kDeskContacts],
                         read_contact(handles_[kDeskContacts], std::string_view(a.record_number, kRecordIdSize),
                                      who)) == 0) {
        char full[kFullNameWidth];
        format_contact_full_name(full, who);
        std::memcpy(name, full, kFullNameWidth);
    } else {
        std::snprintf(name, sizeof name, "Record %10.10s Not Found%8s", piece(a.record_number, 10).c_str(), "");
    }
    print_activity(handles_[kDeskCodes], who, a, name);
}

void Listing::view_cursor_letter() {
    ActivityRecord& a = *activity_;
    if (!read_cursor_activity(a)) return;
    const size_t letter_codes = company_ ? 2 : 3;   // the company listing leaves out faxes
    for (size_t i = 0; i < letter_codes; ++i)
        if (std::memcmp(a.activity_code, kLetterCodes[i], 3) == 0) {
            call_view_letter_from_listing(handles_, a);
            return;
        }
}

// Keys from 128 up pass unchanged. The letters in kKeys are capitals, so typed letters must be
// raised before they are looked up.
uint16_t to_upper_key(uint16_t key) {
    return key < 128 ? static_cast<uint16_t>(std::toupper(key)) : key;
}

uint16_t Listing::read_key_at_cursor() {
    set_cursor(0, row_, 1);
    wait_key_with_clock(row_, 1);
    return to_upper_key(get_key());
}

// On the first row the window moves instead of the cursor, and at the top of the listing nothing
// changes.
KeyResult Listing::line_up(Listing& l, uint16_t&) {
    if (l.row_ > kFirstRow) --l.row_;
    else l.show_window(-1);
    return KeyResult::kStay;
}

KeyResult Listing::line_down(Listing& l, uint16_t&) {
    // The next line is written first if need be. This is where simply moving down brings in the
    // next chunk, and where the cursor stops at the end.
    if (!l.ensure_line(l.cursor_line() + 1)) return KeyResult::kStay;
    if (l.row_ < kLastRow) ++l.row_;
    else l.show_window(1);
    return KeyResult::kStay;
}

KeyResult Listing::window_up(Listing& l, uint16_t&) {
    l.show_window(-kWindowLines);
    return KeyResult::kStay;
}

KeyResult Listing::window_down(Listing& l, uint16_t&) {
    l.show_window(kWindowLines);
    return KeyResult::kStay;
}

// Redraws just when the window has to move; otherwise setting the row is enough.
KeyResult Listing::to_first_line(Listing& l, uint16_t&) {
    if (l.top_ != 0) {
        l.top_ = 0;
        l.show_window(0);
    }
    l.row_ = kFirstRow;
    return KeyResult::kStay;
}

KeyResult Listing::to_last_line(Listing& l, uint16_t&) {
    l.find_line(Search::kEnd);
    return KeyResult::kStay;
}

KeyResult Listing::to_next_activity(Listing& l, uint16_t&) {
    l.find_line(Search::kNextActivity);
    return KeyResult::kStay;
}

KeyResult Listing::to_previous_activity(Listing& l, uint16_t&) {
    l.find_line(Search::kPreviousActivity);
    return KeyResult::kStay;
}

KeyResult Listing::to_open_follow_up(Listing& l, uint16_t&) {
    l.find_line(Search::kOpenFollowUp);
    return KeyResult::kStay;
}

KeyResult Listing::choose_cursor_activity(Listing& l, uint16_t&) {
    if (l.cursor_line() >= l.file_.lines()) return KeyResult::kStay;
    // The key is taken before the work file is closed, as it is read from the line under the
    // cursor. The copy fills the record number, date and sequence of the chosen record; its other
    // fields are not read here.
    const ActivityKey k = l.cursor_key();
    std::memcpy(l.chosen_->record.record_number, k.bytes, kActivityKeyLength);
    l.file_.close();
    return l.leave_with(kListingChosen);
}

KeyResult Listing::add_activity(Listing& l, uint16_t&) {
    l.file_.close();
    return l.leave_with(kListingAdd);
}

KeyResult Listing::complete_cursor_activity(Listing& l, uint16_t&) {
    l.complete(l.today_, l.changed_);
    return KeyResult::kStay;
}

// After a delete the cursor stays on a line that is still listed.
KeyResult Listing::delete_cursor_activity(Listing& l, uint16_t&) {
    if (!l.delete_listed_activity()) return KeyResult::kStay;
    *l.changed_ = true;
    // The cursor keeps its line number after a delete and is moved just when that line is gone.
    // With 20 lines left and top_ at 22 the top becomes 6 and the cursor goes to row 7 + 19 - 6 =
    // 20.
    if (l.cursor_line() >= l.file_.lines() && l.file_.lines() > 0) {
        if (l.top_ >= l.file_.lines()) l.top_ = std::max<long>(0, l.file_.lines() - kWindowLines);
        l.place_cursor_on_last_line();
    }
    l.show_window(0);
    return KeyResult::kStay;
}

KeyResult Listing::print_activity_at_cursor(Listing& l, uint16_t&) {
    l.print_cursor_activity();
    return KeyResult::kStay;
}

KeyResult Listing::view_letter_at_cursor(Listing& l, uint16_t&) {
    l.view_cursor_letter();
    return KeyResult::kStay;
}

KeyResult Listing::contact_listing_help(Listing&, uint16_t&) {
    show_help("FK-327");
    return KeyResult::kStay;
}

KeyResult Listing::company_listing_help(Listing&, uint16_t&) {
    show_help("FK-328");
    return KeyResult::kStay;
}

// Its row in kKeys needs kModemPresent, so this runs just when check() finds a modem in the
// settings.
KeyResult Listing::dial_contact(Listing& l, uint16_t&) {
    dial_record_phone(l.handles_[kDeskCodes], reinterpret_cast<const unsigned char*>(l.contact_), 0,
                      kContactOwnerOffset);
    return KeyResult::kStay;
}

KeyResult Listing::choose_cursor_contact(Listing& l, uint16_t& key) {
    ListingLine line;
    if (!l.read_line(l.cursor_line(), line)) return KeyResult::kStay;
    // Copies kRecordIdSize bytes without a closing zero; the caller's buffer must have that room
    // and be ended by the caller if it is used as a string.
    std::memcpy(l.contact_number_, line.record_number, kRecordIdSize);
    l.file_.close();
    return l.leave_with(key);
}

// Gives the key itself back, so the caller can tell Esc from F3, F4 or F10, and 'F' from them in
// the company listing.
KeyResult Listing::close_and_leave(Listing& l, uint16_t& key) {
    l.file_.close();
    return l.leave_with(key);
}

// The moves (any page) first; Enter in the company listing moves down.
constexpr KeyRow<Listing> Listing::kKeys[] = {
    {.key = kUp, .action = line_up},
    {.key = kDown, .action = line_down},
    {.key = kPgUp, .action = window_up},
    {.key = kPgDn, .action = window_down},
    {.key = kHome, .action = to_first_line},
    {.key = kEnd, .action = to_last_line},
    {.key = kTab, .action = to_next_activity},
    {.key = kShiftTab, .action = to_previous_activity},
    {.key = 'N', .action = to_open_follow_up},
    {.key = 'P', .action = print_activity_at_cursor},
    {.key = kAltV, .action = view_letter_at_cursor},
    {.key = kEsc, .action = close_and_leave},
    {.key = kF3, .action = close_and_leave},
    {.key = kF4, .action = close_and_leave},
    {.key = kF10, .action = close_and_leave},

    {.key = kEnter, .action = choose_cursor_activity, .page = kContactPage},
    {.key = 'S', .action = choose_cursor_activity, .page = kContactPage},
    {.key = 'A', .action = add_activity, .page = kContactPage},
    {.key = kF5, .action = add_activity, .page = kContactPage},
    {.key = 'C', .action = complete_cursor_activity, .page = kContactPage},
    {.key = kAltF2, .action = complete_cursor_activity, .page = kContactPage},
    {.key = 'D', .action = delete_cursor_activity, .page = kContactPage},
    {.key = kF2, .action = delete_cursor_activity, .page = kContactPage},
    {.key = kF1, .action = contact_listing_help, .page = kContactPage},
    {.key = kF8, .action = dial_contact, .needs = kModemPresent, .page = kContactPage},

    {.key = kEnter, .action = line_down, .page = kCompanyPage},
    {.key = 'C', .action = choose_cursor_contact, .page = kCompanyPage},
    {.key = 'F', .action = close_and_leave, .page = kCompanyPage},
    {.key = kF1, .action = company_listing_help, .page = kCompanyPage},
};

uint16_t Listing::run_keys(Page page) {
    for (;;) {
        // Done before each key and not just once, so an activity chosen with that key is put into
        // a record that has been cleared for it. It needs chosen_, which run_contact_keys sets
        // first.
        if (page == kContactPage) clear_activity_from_date(*chosen_);
        uint16_t key = read_key_at_cursor();
        if (dispatch_key<Listing>(*this, kKeys, key, page) == KeyResult::kLeave) return result_;
    }
}

uint16_t Listing::run_contact_keys(WorkingActivity& chosen, bool* changed, const char* today) {
    chosen_ = &chosen;
    changed_ = changed;
    today_ = today;
    return run_keys(kContactPage);
}

uint16_t Listing::run_company_keys(char* contact_number) {
    contact_number_ = contact_number;
    return run_keys(kCompanyPage);
}

// The key that called the listing picks its form; any key but these two gives the long one.
Form form_of(uint16_t key) {
    if (key == kCtrlF7) return Form::kFollowUps;
    if (key == kAltF7) return Form::kShort;
    return Form::kLong;
}

}  // namespace

uint16_t run_activity_listing(DeskHandles& handles, ContactRecord& contact, WorkingActivity& activity, uint16_t key,
                              bool* changed, const char* today, ListingStart start, const char* display_name) {
    clear_activity_from_date(activity);
    Listing listing(handles, Listing::kContactPage);
    listing.for_contact(contact, display_name);
    uint16_t result = kListingLeft;
    if (listing.ask(start)) {
        const int opened = listing.open(form_of(key));
        // A value other than 0 from open() is already the result, and no key loop may follow it,
        // as there is then no listing to move in. With 0 the window is on the screen and the keys
        // decide the result.
        result = opened != 0 ? static_cast<uint16_t>(opened) : listing.run_contact_keys(activity, changed, today);
    }
    // The listing's key help goes with it; the screen draws its own bar.
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    return result;
}

uint16_t show_company_activity_listing(DeskHandles& handles, const CompanyRecord& company, char* contact_number) {
    // Holds the contacts of the listed activities. It is made outside the loop, so each new
    // Listing can use it again.
    std::unique_ptr<ContactRecord> scratch(new (std::nothrow) ContactRecord());
    if (!scratch) {
        show_message_box(kMsgNoMemory);
        return kF3;
    }
    clear_area(kTitleRow, 1, kLastRow, 78);
    // The first listing appears without questions. After 'F' the start changes to kAsked, so the
    // user can pick order and code.
    ListingStart start = ListingStart::kAutomatic;
    uint16_t key = 0;
    for (;;) {
        // A new Listing for each round, so top_, the walk and the filter begin afresh and nothing
        // of the previous one is carried over.
        Listing listing(handles, Listing::kCompanyPage);
        listing.for_company(company, *scratch);
        if (!listing.ask(start)) {
            key = kListingLeft;
            break;
        }
        start = ListingStart::kAsked;
        const int opened = listing.open(Form::kLong);
        if (opened != 0) {
            key = static_cast<uint16_t>(opened);
            break;
        }
        key = listing.run_company_keys(contact_number);
        // Just 'F' goes round again. With 'C' the contact's number has been put in contact_number,
        // and the key tells the caller so.
        if (key != 'F') break;
        clear_area(kTitleRow, 1, kLastRow, 78);
    }
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    return key;
}

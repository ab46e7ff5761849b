// What the company and contact screens do alike: the turn of their main
// loop (key bar, form editing, the number field read under its named lock),
// the conditions their keys need and the actions both share (find, list,
// browse, delete, dial, the alternate bar, save and leave, Esc). Each
// screen is a RecordScreen that supplies what is its own: its pages, its
// record's read and save, its field hooks and its table of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "desk/screens/desk_context.h"
#include "desk/screens/find_criteria.h"
#include "desk/screens/match_list.h"
#include "desk/screens/screen_state.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"

// The fixed facts of one side's screen.
struct ScreenSide {
    DeskSide side;
    DeskSlot data_slot;
    size_t owner_at;
    const char* find_label = nullptr;       // the F7 label of the empty screen
    const char* pages[3] = {};              // the main page, the two extra pages
    const char* main_form_id = nullptr;     // the main page's form id, as a browse tests it
    int extra_first_field = 1;              // where editing starts on an extra page
    const char* main_f3_label = nullptr;    // what F3 reads on the main page (nullptr: the page's own)
    const char* main_f3_help = nullptr;
    const char* page_without_f2_f6 = nullptr;   // the page whose F2 and F6 labels are blanked
};

// The conditions of the record screens' own: the user may delete the
// record shown (messages for a refusing level or missing rights), and a
// record and a modem are there to dial (a message otherwise).
namespace record_needs {
constexpr uint32_t kMayDelete = key_needs::kScreenOwn;
constexpr uint32_t kDialReady = key_needs::kScreenOwn << 1;
}  // namespace record_needs

class RecordScreen {
public:
    virtual ~RecordScreen() = default;
    // Until Esc on an empty screen.
    void run();

    // The key table's conditions: `check` may show why a key is refused;
    // `holds` tells a row's state silently (a record shown, the main page).
    bool check(uint32_t need, uint16_t key);
    bool holds(uint32_t need) const;

protected:
    RecordScreen(const ScreenSide& side, DeskHandles& handles, FindCriteria* pair) : side_(side), handles_(handles), pair_(pair) {}

    // --- what each side does its own way ---
    virtual int save() = 0;
    virtual void show_empty_bar() = 0;
    // The number on screen read (under its lock); false when the user may
    // not see it. *start_field: where editing begins.
    virtual bool read_for_screen(int* start_field) = 0;
    // After an accepted read: the copies the screen keeps of it; then, for a
    // record not on file (new or copied), what it starts without.
    virtual void accept_read() = 0;
    virtual void prepare_new_record() {}
    virtual void field_hooks(uint16_t* key) = 0;
    virtual int next_number(bool show) = 0;
    virtual const KeySetup& key_setup() const = 0;
    virtual int browse(bool forward) = 0;
    virtual void show_found() = 0;           // a browse found a record: bring its company and name
    virtual void take_name_copies() = 0;     // the names the questions compare with
    virtual void clear_names() {}            // the contact's full name
    virtual void refresh_count() = 0;
    // The key of this turn run from the side's own table (kNotMine: the
    // shared table's rows follow).
    virtual KeyResult act_on_own_key(uint16_t& key) = 0;
    // F10's save and what follows it: true when the screen empties as Esc.
    virtual bool saved_to_leave() { return saved_for_f10(); }
    virtual int delete_shown() = 0;                   // 1 when deleted
    virtual uint16_t run_alt_bar() = 0;
    virtual bool skips_editor() { return false; }
    virtual void after_turn() {}
    virtual void before_browse() {}
    virtual void after_find_browse() {}
    virtual bool repositions_after_browse() const { return true; }

    // --- shared ---
    // The screen's start: no key highlighted, the frame and title drawn, the
    // two record buffers allocated (message 30 and false without memory).
    template <typename Record>
    bool start_screen(const char* frame_title, int title_column, const char* title, std::unique_ptr<Record>& shown,
                      std::unique_ptr<Record>& saved) {
        show_frame(frame_title, title_column, title);
        shown.reset(new (std::nothrow) Record());
        saved.reset(new (std::nothrow) Record());
        if (!shown || !saved) {
            show_no_memory();
            return false;
        }
        shown_ = reinterpret_cast<unsigned char*>(shown.get());
        saved_ = reinterpret_cast<unsigned char*>(saved.get());
        return true;
    }
    static void show_frame(const char* frame_title, int title_column, const char* title);
    static void show_no_memory();
    // A page read into the form block, its key labels set (the empty
    // screen's bar, or the page's own with the side's changes), drawn.
    void load_page(const char* kind, bool empty_bar);
    // The main page read afresh with its labels, not drawn.
    void reload_main_page();
    void apply_phone_style();
    void paint_all() { paint_form_values(0, 0, records_); }
    void main_page(bool empty_bar) {
        load_page(side_.pages[0], empty_bar);
        page_state_ = 0;
    }
    bool shown_present() const { return !number_blank(shown_); }
    int data() const { return handles_[side_.data_slot]; }
    void release() { release_shown_lock(data(), shown_number(shown_)); }
    void clear_from(size_t offset) { std::memset(shown_ + offset, 0, kRecordBufferSize - offset); }
    void empty_screen();
    // The record and its fields cleared, the empty screen's key bar shown.
    void clear_to_empty();
    void confirm_name_change(int name_field);
    void save_and_show_main_page();
    void show_extra_page();
    void key_browse(uint16_t key);
    // The find dialog (or, without it, the match list as it was) on the
    // main page: true when it goes on as a browse (PgDn); otherwise the
    // chosen record is read next turn (the key becomes Enter).
    bool find_or_list(uint16_t& key, bool with_dialog);
    // F10's save: false when it merged (the screen stays on the record).
    bool saved_for_f10();

    // --- the actions both sides' tables share ---
    KeyResult find_records(uint16_t& key);       // the find dialog, then the match list
    KeyResult list_matches(uint16_t& key);       // the match list of the last find
    KeyResult browse_records(uint16_t& key);     // PgUp, PgDn: the next record of the browse
    KeyResult delete_record(uint16_t& key);
    KeyResult show_next_page(uint16_t& key);     // the extra pages in turn
    KeyResult back_to_main_page(uint16_t& key);
    KeyResult dial_phone(uint16_t& key);
    KeyResult open_alt_bar(uint16_t& key);
    KeyResult save_and_leave(uint16_t& key);     // F10: saved, the screen emptied (or left when empty)
    KeyResult empty_or_leave(uint16_t& key);     // Esc
    // A record not on file: its fields cleared to the defaults of the main
    // page (from field 1) and of the extra pages (from field 4); its owner
    // the user's under record security.
    void clear_for_new_record();
    // The record of the number on screen read into `into` (a record
    // buffer): 0, 4 when it is not on file, or kRefusedToSee when the user
    // may not see it (its lock is then released and the screen's record
    // cleared).
    static constexpr int kRefusedToSee = -1;
    int read_numbered(unsigned char* into);
    // The record read (or copied to a new number) on the main page: labels,
    // phone style and values; a record read is no copy and edits to the end.
    void show_read_record(bool copy);
    // Leaving the phone: a fax without an area code takes the phone's.
    void fill_fax_area_code(size_t fax_offset, int phone_field);
    // Esc: false when the screen is empty (the loop ends), else it empties.
    bool esc();

    const ScreenSide side_;
    DeskHandles& handles_;
    FindCriteria* pair_;
    unsigned char* shown_ = nullptr;   // the side's record buffers (kRecordBufferSize)
    unsigned char* saved_ = nullptr;
    char pending_[kRecordIdSize + 1] = {};
    char name_copy_[sizeof(AddressBlock::company_name)] = {};
    MatchListState list_;
    MatchListLayout layout_;
    int page_state_ = 0;
    EditIndexes ix_;
    bool new_flag_ = false;
    bool copied_ = false;
    bool international_ = false;
    uint16_t key_ = 0;
    double record_count_ = 0;
    unsigned char* records_[kFormRecords] = {};

private:
    void refresh_top();
    void at_number_field();
    KeyResult act_on_key(uint16_t& key);

    static const KeyRow<RecordScreen> kSharedKeys[];
};

// The letters screen's record work through the file layer: headers of
// P5.DAT, pages through the desk's page storage, documents copied byte for
// byte, and the sent-letter activity written to P4.DAT.
#include "desk/letters/letters_screen_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "desk/activities/activity_storage.h"
#include "desk/letters/letter_pages.h"
#include "lib/dates/calendar.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"

namespace {

constexpr int kMsgCopying = 171;
constexpr int kMsgStandardDocumentMissing = 370;
constexpr int kMsgDocumentNotMade = 371;
constexpr int kMsgCheckedOutTo = 494;
constexpr int kMsgCheckedOut = 496;
constexpr int kMsgCheckedIn = 497;
constexpr size_t kMostDocumentBytes = 64u << 20;
constexpr uint16_t kSentLetterRecordSize = 512;

void set_entry(FieldEntry& e, const char* name, uint8_t type, uint8_t length) {
    e = FieldEntry{};
    put_text(e.name, sizeof e.name, name);
    e.type = type;
    e.length = length;
}

std::string document_of(const LetterDefinition& letter) {
    return std::string(letter.document, strnlen(letter.document, sizeof letter.document));
}

// Copies one whole file to another; false when the first cannot be read
// or the second cannot be made or written.
bool copy_whole_file(const std::string& from, const std::string& to) {
    std::string bytes;
    if (dos::read_binary_file(from, &bytes, kMostDocumentBytes) != dos::TextFileRead::kRead) return false;
    bool created = false;
    std::string reason;
    const int fd = dos::open_block_file(to, &created, &reason);
    if (fd < 0) return false;
    const bool ok = dos::truncate_block_file(fd, 0) &&
                    dos::write_block(fd, 0, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
    dos::close_block_file(fd);
    return ok;
}

bool same_sent_letter(const ActivityRecord& stored, const ActivityRecord& sent) {
    return stored.length == sent.length &&
           std::memcmp(stored.activity_code, sent.activity_code, 20) == 0 && note_line(stored, 0) == note_line(sent, 0);
}

}  // namespace

void name_letter_fields(FieldDictionary& d) {
    d.entries[0] = FieldEntry{};
    set_entry(d.entries[kFieldToday], "System Date", kAlpha, 16);
    set_entry(d.entries[kFieldPageNumber], "Page Number", kNumeric, 5);
    set_entry(d.entries[kFieldRecordCount], "Record Count", kNumeric, 3);
    for (int k = 0; k < 8; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Address Block %d", k + 1);
        set_entry(d.entries[kFirstAddressLineField + k], name, kAlpha, 37);
    }
    for (int n = kFirstActivityField; n < kFirstStoredField; ++n) set_entry(d.entries[n], "N/A", kAlpha, 0);
    if (d.field_count < kFirstStoredField) d.field_count = kFirstStoredField;
}

bool outside_word_processor(char system_kind) { return system_kind > '0'; }

void preset_new_letter(LetterDefinition& letter, char system_kind) {
    letter.left_margin = 8;
    letter.right_margin = 73;
    letter.first_page = 1;
    letter.last_page = 1;
    letter.word_processor_kind = system_kind;
}

bool set_letter_document(LetterDefinition& letter) {
    char code[7] = {};
    std::memcpy(code, letter.code, 6);
    char path[kLetterFilePathSize];
    build_letter_file_path(code, path, sizeof path);
    std::memset(letter.document, 0, sizeof letter.document);
    // Cut short, the path would name another file.
    if (std::strlen(path) > sizeof letter.document - 1) {
        std::string text = std::string("The letter's document path is longer than 40 characters: ") + path;
        show_text_box_and_tell(text.substr(0, 78).c_str());
        return false;
    }
    std::memcpy(letter.document, path, std::strlen(path));
    return true;
}

int16_t store_letter(int p5, const LetterDefinition& letter) {
    const KeyText key = letter_key(std::string_view(letter.code, 6));
    return check_file_error("write", p5, write_record(p5, key.c_str(), &letter));
}

void copy_letter(int p5, int p6, LetterDefinition& letter, const char* new_code, char system_kind) {
    show_message_at(22, 1, run_settings().error_colour, kMsgCopying);
    const KeyText old_key = letter_key(std::string_view(letter.code, 6));
    const std::string old_document = document_of(letter);
    put_text(letter.code, sizeof letter.code, std::string_view(new_code, strnlen(new_code, 6)));
    std::memset(&letter.checked_out, 0, 4);
    const bool outside = outside_word_processor(system_kind);
    const bool has_document = outside && set_letter_document(letter);
    store_letter(p5, letter);
    if (outside) {
        if (has_document && !old_document.empty()) copy_whole_file(old_document, document_of(letter));
        return;
    }
    const KeyText new_key = letter_key(std::string_view(letter.code, 6));
    copy_letter_pages(p6, old_key.c_str(), new_key.c_str());
}

void delete_letter(int p5, int p6, const LetterDefinition& letter, char system_kind) {
    const KeyText key = letter_key(std::string_view(letter.code, 6));
    check_file_error("delete", p5, delete_record(p5, key.c_str()));
    if (outside_word_processor(system_kind)) {
        const std::string document = document_of(letter);
        if (!document.empty()) dos::remove_file(document);
        return;
    }
    delete_letter_pages(p6, key.c_str());
}

bool start_letter_text(int p5, int p6, const LetterDefinition& letter, char system_kind) {
    store_letter(p5, letter);
    if (outside_word_processor(system_kind)) {
        const std::string document = document_of(letter);
        std::string bytes;
        if (dos::read_binary_file(document, &bytes, kMostDocumentBytes) == dos::TextFileRead::kRead) return true;
        if (dos::read_binary_file(kStandardDocument, &bytes, kMostDocumentBytes) != dos::TextFileRead::kRead) {
            show_message_box(kMsgStandardDocumentMissing);
            return false;
        }
        if (document.empty() || !copy_whole_file(kStandardDocument, document)) {
            show_message_box(kMsgDocumentNotMade);
            return false;
        }
        return true;
    }
    const KeyText key = letter_key(std::string_view(letter.code, 6));
    auto page = std::make_unique<LetterPage>();
    // A letter whose first page is stored keeps its text, as a document does.
    if (check_file_error("read", p6, read_letter_page(p6, key.c_str(), 1, *page)) == 0) return true;
    const KeyText standard = letter_key(kStandardPageCode);
    if (check_file_error("read", p6, read_letter_page(p6, standard.c_str(), 1, *page)) != 0) {
        std::memset(page.get(), 0, sizeof *page);
        page->length = 115;
    }
    const KeyText page_key = letter_page_key(key.c_str(), 1);
    std::memcpy(page->key, page_key.c_str(), kLetterPageKeyLength);
    page->length = static_cast<uint16_t>(std::clamp<size_t>(page->length, offsetof(LetterPage, text), sizeof *page));
    check_file_error("write", p6, write_record(p6, page_key.c_str(), page.get()));
    return true;
}

int toggle_check_out(LetterDefinition& letter, const char* user_id, bool currently_checked_out, bool* checked_in) {
    *checked_in = false;
    if (currently_checked_out) {
        const bool anyone = field_is_blank(letter.holder, 3) || std::memcmp(letter.holder, user_id, 3) == 0 ||
                            std::memcmp(letter.holder, "NNN", 3) == 0;
        if (!anyone) return kMsgCheckedOutTo;
        letter.checked_out = 'N';
        *checked_in = true;
        return kMsgCheckedIn;
    }
    letter.checked_out = 'Y';
    std::memcpy(letter.holder, user_id, 3);
    return kMsgCheckedOut;
}

void fill_sent_letter_activity(ActivityRecord& a, const ContactRecord& contact, const LetterDefinition& letter,
                               bool faxed, uint16_t fixed_length, uint16_t max_length) {
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.record_number, contact.record_number, sizeof a.record_number);
    char today[9];
    today_text(today);
    std::memcpy(a.activity_date, today, sizeof a.activity_date);
    std::memcpy(a.activity_code, faxed ? "FXS" : "LTS", 3);
    a.amount = letter.amount;
    std::memcpy(a.account_rep, run_settings().record_security ? run_settings().user_code : contact.owner, 3);
    std::memcpy(a.company_number, contact.company_number, sizeof a.company_number);
    char note[kNoteLineWidth + 1];
    std::snprintf(note, sizeof note, faxed ? "Sent letter: %6.6s %30.30s via FAX" : "Sent letter: %6.6s %30.30s",
                  letter.code, letter.title);
    const std::string_view lines[2] = {note, ""};
    pack_note_lines(a, lines, 2);
    size_t length = (std::strlen(note) + 127 + kActivityLengthStep - 1) / kActivityLengthStep * kActivityLengthStep;
    length = std::max<size_t>(length, fixed_length);
    if (max_length != 0) length = std::min<size_t>(length, max_length);
    a.length = static_cast<uint16_t>(std::min<size_t>(length, kSentLetterRecordSize));
}

bool record_sent_letter(ContactRecord& contact, const LetterDefinition& letter, bool faxed) {
    const RunSettings& rs = run_settings();
    int p4 = 0;
    if (check_file_error("open p4.dat", 0, open_file(&p4, join_path(rs.activity_dir, "P4.DAT"), kModeNormal)) != 0)
        return false;
    const FileControlBlock* fcb = file_block(p4);
    auto sent = std::make_unique<ActivityRecord>();
    auto stored = std::make_unique<ActivityRecord>();
    fill_sent_letter_activity(*sent, contact, letter, faxed, fcb->fixed_record_length, fcb->max_record_length);
    bool written = false;
    for (int sequence = 0; sequence <= 255; ++sequence) {
        sent->sequence = static_cast<uint8_t>(sequence);
        std::memset(stored.get(), 0, sizeof *stored);
        const int16_t st = check_file_error("read", p4, read_stored(p4, activity_key(*sent), stored.get(), sizeof *stored));
        if (st == 0 && !same_sent_letter(*stored, *sent)) continue;
        if (st != 0 && st != recman::kKeyNotFound) break;
        written = check_file_error("write", p4, write_stored(p4, activity_key(*sent), sent.get(), sizeof *sent)) == 0;
        break;
    }
    close_file(p4);
    if (!written || !may_change_contact(contact)) return written;
    std::memcpy(contact.last_activity_date, sent->activity_date, kDateSize);
    std::memcpy(contact.last_activity_code, sent->activity_code, 3);
    if (field_is_blank(contact.first_activity_date) ||
        std::memcmp(contact.first_activity_date, sent->activity_date, kDateSize) > 0)
        std::memcpy(contact.first_activity_date, sent->activity_date, kDateSize);
    return written;
}

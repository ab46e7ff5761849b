// The selection walk of the steps: positioning it, then one record per call
// with the clock, the key question, the rights test and, over the data file,
// the start-key range. The five users differ only by their ScanForm row.
#include "tasks/selection/selection_iterator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/records/contact_record.h"
#include "lib/rights/record_rights.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"

// resume/key start texts, company, question, rights, owner, key first,
// key reported, upper-cased, caseless, characters cut for NF and SF.
const ScanForm kContactReportScan{"start", "start", true, kMsgReportKeyQuestion, true, kContactOwnerOffset,
                                  true, true, true, false, 10};
const ScanForm kCompanyReportScan{"start", "start", false, kMsgReportKeyQuestion, true, kCompanyOwnerOffset,
                                  true, true, true, false, 10};
const ScanForm kCompanyContactsScan{"start", "start", false, kMsgReportKeyQuestion, true, kCompanyOwnerOffset,
                                    true, true, true, false, 10};
const ScanForm kLetterFollowUpScan{"start", "start", false, 0, false, 0, false, false, false, false, 0};
const ScanForm kDeleteActivityScan{"start 1", "start 2", false, kMsgDeleteActKeyQuestion, true,
                                   kContactOwnerOffset, true, false, false, true, 10};

namespace {

ViewRightsTest g_view_test = nullptr;

enum class Verdict { kPass, kPassOver, kEnd };

unsigned char fold(unsigned char c, bool caseless) {
    return caseless ? static_cast<unsigned char>(std::toupper(c)) : c;
}

int compare(const char* value, const char* key, size_t n, bool caseless) {
    for (size_t i = 0; i < n; ++i) {
        const int a = fold(static_cast<unsigned char>(value[i]), caseless);
        const int b = fold(static_cast<unsigned char>(key[i]), caseless);
        if (a != b) return a - b;
    }
    return 0;
}

bool occurs(const char* value, size_t n, const char* text, size_t length, bool caseless) {
    if (n == 0) return true;
    for (size_t at = 0; at + n <= length; ++at)
        if (compare(value, text + at, n, caseless) == 0) return true;
    return false;
}

// The start test on the walk key; c < 0 when the value sorts before the key.
Verdict judge(const ScanForm& form, uint8_t test, const char* key, const char* value, size_t n) {
    const int c = compare(value, key, n, form.caseless);
    const size_t length = strnlen(key, kWalkKeySize);
    // NF and SF look at the key without the record number that ends it.
    const size_t searched = length > static_cast<size_t>(form.search_trim) ? length - form.search_trim : 0;
    const bool found = occurs(value, n, key, searched, form.caseless);
    auto ends_unless = [](bool pass) { return pass ? Verdict::kPass : Verdict::kEnd; };
    auto passes_over_unless = [](bool pass) { return pass ? Verdict::kPass : Verdict::kPassOver; };
    switch (test) {
        case kStartPM:
        case kStartEQ: return ends_unless(c == 0);
        case kStartNE: return passes_over_unless(c != 0);
        case kStartLT: return ends_unless(c > 0);
        case kStartGT:   // the walk began after every key that starts with the value
        case kStartGE: return ends_unless(c <= 0);
        case kStartLE: return ends_unless(c >= 0);
        case kStartNF: return passes_over_unless(!found);
        case kStartSF: return passes_over_unless(found);
        default: return Verdict::kPass;
    }
}

// The start key of the header; the no-sort-file marker walks key path 0.
StartKey walk_start_key(const TaskListHeader& header) {
    StartKey key = header.start_key;
    if (static_cast<unsigned char>(key.key_number) == kNoSortFileMarker) key.key_number = '0';
    return key;
}

// The key path of a data-file walk, when the file has it.
bool walk_path(int walk_handle, const TaskListHeader& header, int* path) {
    const StartKey key = walk_start_key(header);
    *path = key.key_number - '0';
    return *path >= 0 && *path < usable_key_paths(walk_handle);
}

void read_company_of(const void* record, int company_handle, void* company) {
    std::memset(company, 0, kRecordBufferSize);
    const auto* contact = static_cast<const ContactRecord*>(record);
    char number[kRecordIdSize + 1] = {};
    std::memcpy(number, contact->company_number, kRecordIdSize);
    // A company that is not there leaves the buffer zeroed.
    if (read_record(company_handle, number, company, kRecordBufferSize) != 0)
        std::memset(company, 0, kRecordBufferSize);
}

// The key question; false when the user answered Esc.
bool go_on_after_key(int question) {
    if (question == 0 || !key_available()) return true;
    get_key();
    const bool stop = report_message(question) == keys::kEsc;
    run_settings().esc_flag = stop ? 1 : 0;
    return !stop;
}

}  // namespace

void set_view_rights_test(ViewRightsTest test) { g_view_test = test; }
bool may_view_record(const char* owner) {
    return g_view_test != nullptr ? g_view_test(owner) : can_view_record(owner, 0) != 0;
}

int16_t start_selection_scan(int walk_handle, const TaskListHeader& header, const char* resume_key,
                             const ScanForm& form) {
    const bool sort_walk = is_sort_file_walk(walk_handle);
    int path = 0;
    if (!sort_walk && !walk_path(walk_handle, header, &path)) {
        // Shown once by the start-key check; the walk then delivers nothing.
        const StartKey key = walk_start_key(header);
        return start_at_start_key(walk_handle, key, nullptr);
    }
    int16_t st;
    const char* text = form.resume_start_text;
    if (resume_key != nullptr && resume_key[0] != '\0') {
        char key[kKeyBufferSize + 1] = {};
        std::memcpy(key, resume_key, strnlen(resume_key, kKeyBufferSize));
        st = start_read(walk_handle, static_cast<int16_t>(sort_walk ? 0 : path), key);
    } else if (sort_walk) {
        st = start_read(walk_handle, 0, "");
    } else {
        text = form.key_start_text;
        StartKey key = walk_start_key(header);
        st = start_at_start_key(walk_handle, key, nullptr);
    }
    return st == 0 ? st : check_file_error(text, walk_handle, st);
}

int next_selected_record(int data_handle, int walk_handle, void* record, int company_handle, void* company,
                         const TaskListHeader& header, const char* value, int value_length, char* key,
                         const ScanForm& form) {
    const bool sort_walk = is_sort_file_walk(walk_handle);
    int path = 0;
    if (!sort_walk && !walk_path(walk_handle, header, &path)) return 0;
    const size_t n = static_cast<size_t>(std::clamp(value_length, 0, kWalkValueSize - 1));
    char own_key[kWalkKeySize + 1];
    char* walk_key = key != nullptr ? key : own_key;
    const RunSettings& rs = run_settings();
    for (;;) {
        int16_t st = read_forward(data_handle, walk_handle, record, kRecordBufferSize);
        if (st == recman::kEndOfFile) return 0;
        if (st != 0) check_file_error("read forward", data_handle, st);
        if (form.read_company && company != nullptr && rs.company_file_in_use == 'Y')
            read_company_of(record, company_handle, company);
        show_clock();
        if (!go_on_after_key(form.question)) return 0;
        if (form.rights && !may_view_record(static_cast<const char*>(record) + form.owner_offset)) continue;
        if (form.read_key_first) {
            std::memset(walk_key, 0, kWalkKeySize);
            st = read_key(walk_handle, walk_key, kWalkKeySize);
            if (st != 0 && form.report_read_key) check_file_error("read key", walk_handle, st);
        }
        if (sort_walk) return 1;
        if (!form.read_key_first) {
            std::memset(walk_key, 0, kWalkKeySize);
            read_key(walk_handle, walk_key, kWalkKeySize);
        }
        char compared[kWalkKeySize + 1] = {};
        std::memcpy(compared, walk_key, kWalkKeySize);
        if (form.upper_key) {
            for (char& c : compared) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::memcpy(walk_key, compared, kWalkKeySize);
        }
        const Verdict v = judge(form, header.start_key.start_test, compared, value, n);
        if (v == Verdict::kPass) return 1;
        if (v == Verdict::kEnd) return 0;
    }
}

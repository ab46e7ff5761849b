// libFuzzer target of what a stored letter brings in: its pages, chained
// by their next-page numbers in P6.DAT, and the bracketed field references
// and control words of their lines, printed for one contact by the
// built-in formatter in each reference syntax. The pages, the chain, the
// layout and the contact's bytes come from the input:
//   6 bytes: syntax, lines a page, left margin, width, first page, spare;
//   then the contact's bytes up to the first form feed;
//   then pages, each after a form feed: its number, its next page, and
//   its text ('\n' ends a line).
// The database is built once in a directory of its own, removed at exit;
// each input runs there and goes back (libFuzzer keeps its corpus by
// relative paths).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "letters/letter_fields.h"
#include "letters/letter_formatter.h"
#include "letters/letter_messages.h"
#include "letters/letter_records.h"
#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/keyboard.h"
#include "tests/letters/letter_office.h"
#include "tools/sampledb/sampledb.h"

namespace {


constexpr char kLetterKey[] = "LFUZZ  ";
constexpr char kPageSeparator = '\f';

uint16_t silent_message(int, MessageArgs, const char*) { return 13; }
uint16_t silent_letter(int, MessageArgs) { return 13; }

struct Office {
    std::string directory;
    FieldDictionary dictionary{};
    FieldRef table[kDictionarySlots] = {};
    ContactRecord stored{};
    ContactRecord contact{};
    char address[kAddressBlockSize] = {};
    char today[kTodayTextSize] = {};
    int32_t count = 1;
    int pages = 0;
    std::vector<int> written;
    LetterPage page{};
};

Office* g_office = nullptr;

// The caller's directory while an input runs in the office's.
class InOffice {
public:
    explicit InOffice(const std::string& dir) : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (back_ < 0 || chdir(dir.c_str()) != 0) std::abort();
    }
    ~InOffice() {
        if (fchdir(back_) != 0) std::abort();
        close(back_);
    }
    InOffice(const InOffice&) = delete;
    InOffice& operator=(const InOffice&) = delete;

private:
    int back_;
};

void remove_office() {
    close_all_files();
    if (g_office) std::filesystem::remove_all(g_office->directory);
}

Office* open_office() {
    auto* o = new Office();
    char dir[] = "/tmp/letter-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    o->directory = dir;
    std::vector<std::string> errors;
    if (sampledb::build(kLetterOffice, o->directory, &errors) != 0) {
        std::fprintf(stderr, "letter fuzz database: %s\n", errors.empty() ? "?" : errors[0].c_str());
        std::abort();
    }
    InOffice here(o->directory);
    g_office = o;
    std::atexit(remove_office);
    set_message_reporter(silent_message);
    set_letter_message_show(silent_letter);
    fix_time_of_day(1995, 3, 3);
    keyboard_use_script("");
    reset_run_settings();
    init_file_table();
    RunSettings& rs = run_settings();
    std::strcpy(rs.data_dir, "OFFICE");
    std::strcpy(rs.activity_dir, "OFFICE");
    std::strcpy(rs.definitions_dir, "OFFICE");
    std::memcpy(rs.user_code, "ANN ", 4);
    if (load_field_dictionary(o->dictionary, "DDB.SYS") != 0) std::abort();
    int contacts = 0;
    if (open_file(&contacts, "OFFICE\\P1.DAT", kModeReadOnly) != 0) std::abort();
    start_read(contacts, 0, "");
    if (read_forward(contacts, 0, &o->stored, sizeof o->stored) != 0) std::abort();
    close_file(contacts);
    if (open_file(&o->pages, "OFFICE\\P6.DAT", kModeNormal) != 0) std::abort();
    return o;
}

// The pages of the last input go before this one's are stored.
void store_pages(Office& o, const uint8_t* data, size_t size) {
    for (int n : o.written) delete_record(o.pages, letter_page_key(kLetterKey, n).c_str());
    o.written.clear();
    for (size_t at = 0; at < size;) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, kPageSeparator, size - at));
        const size_t stop = end ? static_cast<size_t>(end - data) : size;
        if (stop - at >= 2) {
            const int number = 1 + data[at] % kLastLetterPage;
            LetterPage& p = o.page;
            std::memset(&p, 0, sizeof p);
            const size_t text = std::min(stop - at - 2, sizeof p.text);
            std::memcpy(p.key, letter_page_key(kLetterKey, number).c_str(), sizeof p.key);
            p.next_page = static_cast<int16_t>(data[at + 1] % (kLastLetterPage + 2));
            p.previous_page = static_cast<int16_t>(number - 1);
            for (size_t i = 0; i < text; ++i) p.text[i] = data[at + 2 + i] == '\n' ? '\0' : static_cast<char>(data[at + 2 + i]);
            p.length = static_cast<uint16_t>(15 + text);
            if (write_record(o.pages, letter_page_key(kLetterKey, number).c_str(), &p) == 0) o.written.push_back(number);
        }
        at = stop + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Office* office = open_office();
    Office& o = *office;
    if (size < 6) return 0;
    InOffice here(o.directory);
    LetterLayout layout;
    layout.syntax = data[0] % 3 == 0 ? ReferenceSyntax::kLetter
                    : data[0] % 3 == 1 ? ReferenceSyntax::kSequence
                                       : ReferenceSyntax::kDesk;
    layout.lines_per_page = 1 + data[1] % 80;
    // Margins as a read letter may have them: a line of 1 to 309 characters.
    layout.left_margin = 1 + data[2] % 40;
    layout.right_margin = layout.left_margin + data[3] % (kOutputLineSize - 1 - layout.left_margin);
    layout.first_page = data[4] % (kLastLetterPage + 2);
    std::memcpy(layout.key, kLetterKey, sizeof layout.key);

    const uint8_t* rest = data + 6;
    const size_t rest_size = size - 6;
    const auto* first_page = static_cast<const uint8_t*>(std::memchr(rest, kPageSeparator, rest_size));
    const size_t contact_bytes = first_page ? static_cast<size_t>(first_page - rest) : rest_size;
    o.contact = o.stored;
    std::memcpy(reinterpret_cast<unsigned char*>(&o.contact) + 2, rest,
                std::min(contact_bytes, sizeof o.contact - 2));
    if (first_page) store_pages(o, first_page + 1, rest_size - contact_bytes - 1);

    FieldDictionary dictionary = o.dictionary;
    std::memset(o.address, 0, sizeof o.address);
    build_letter_field_table(o.table, dictionary, reinterpret_cast<unsigned char*>(&o.contact), o.address);
    set_today_field(o.table, dictionary, o.today);
    bind_counter_field(o.table, kFieldRecordCount, &o.count);
    ControlWordState words;
    run_settings().esc_flag = 0;
    print_letter_pages(o.page, o.pages, o.table, dictionary, layout, words);
    run_settings().esc_flag = 0;
    return 0;
}

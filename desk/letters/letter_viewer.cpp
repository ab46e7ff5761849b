// The viewer's entry and window: the letter, the system's word-processor
// kind and the letter's form read, the screen kept, the letter converted
// into the work file and paged through with the window's keys.
#include "desk/letters/letter_viewer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "desk/letters/letter_document_reader.h"
#include "desk/letters/letter_view_conversion.h"
#include "desk/letters/letter_view_file.h"
#include "letters/letter_records.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/message_numbers.h"
#include "letters/letter_messages.h"
#include "lib/messages/messages.h"
#include "lib/records/output_records.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/dos/plain_file.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"
#include "tasks/steps/step_walk.h"

namespace {

// Shows the letter named in an activity's note in a scrolling window. view_letter finds the code,
// reads the letter's definition, the word-processor kind and the lines per page, and hands them to
// run_viewer with the page file open. run_viewer fills the work file, wholly from stored pages or
// bit by bit from a document, and runs a Viewer over it. The Viewer's position is first_, the
// number of the line in the top row; the key actions move it, have more of a document converted
// when the window needs it, and draw again.
constexpr char kLetterMark[] = "LETTER: ";
constexpr int kTopRow = 4;
constexpr int kWindowLines = 17;
// Rows 4 to 20, which leaves rows 22 and 23 free for the key hints.
constexpr int kBottomRow = kTopRow + kWindowLines - 1;
// Used when the form cannot be read. It is above the 99 lines a page can hold, so no line is cut
// off.
constexpr int kDefaultLinesPerPage = 100;
constexpr size_t kMostDocumentBytes = 64u << 20;
constexpr char kBuiltinKind = ' ';

// The window over the work file.
class Viewer {
public:
    // A null `document` means the work file already holds the whole letter. Both objects are only
    // referred to and must outlive the viewer.
    Viewer(LetterViewFile& file, DocumentConversion* document) : file_(file), document_(document) {}

    void run();

private:
    bool complete() const { return document_ == nullptr || document_->complete(); }
    long lines() const { return file_.lines(); }
    void convert_to(long n) {
        if (document_ != nullptr) document_->convert_to(file_, n);
    }
    // Nothing below the window: the letter is converted and shown to its end.
    bool at_end() const { return complete() && lines() < first_ + kWindowLines; }
    void show_line(long n, int row) const;
    void show_window() const;

    static KeyResult line_down(Viewer& v, uint16_t& key);
    static KeyResult line_up(Viewer& v, uint16_t& key);
    static KeyResult page_up(Viewer& v, uint16_t& key);
    static KeyResult page_down(Viewer& v, uint16_t& key);
    static KeyResult leave(Viewer& v, uint16_t& key);
    static const KeyRow<Viewer> kKeys[];

    LetterViewFile& file_;
    DocumentConversion* document_;
    long first_ = 1;
};

constexpr KeyRow<Viewer> Viewer::kKeys[] = {
    {.key = keys::kEnter, .action = line_down}, {.key = keys::kDown, .action = line_down},
    {.key = keys::kUp, .action = line_up},      {.key = keys::kPgUp, .action = page_up},
    {.key = keys::kPgDn, .action = page_down},  {.key = keys::kEsc, .action = leave},
    {.key = keys::kF10, .action = leave},
};

void Viewer::show_line(long n, int row) const {
    const RunSettings& rs = run_settings();
    // Clearing first removes the rest of a longer line and leaves the row empty when line n does
    // not exist.
    clear_area(row, 0, row, 79);
    char line[kViewLineSize + 1] = {};
    if (!file_.read(n, line)) return;
    // Marker bytes are 1 to 3, values below any printable character; the marker byte itself is not
    // shown.
    if (line[0] >= kViewStartMarker && line[0] <= kViewEndMarker) {
        const std::string rule(29, '\xC4');
        write_text_at(row, 1, rs.frame_colour, rule.c_str(), 0);
        write_text_at(row, 50, rs.frame_colour, rule.c_str(), 0);
        // The length includes the marker byte. "End of Letter ABCDEF" has 21 bytes, so it starts
        // at column 30 and just fills the gap between the rules.
        const int column = 40 - static_cast<int>(std::strlen(line)) / 2;
        // Drawn after the rules because a start marker with a six-character code is wider than the
        // gap and covers one column of each.
        write_text_at(row, column, rs.prompt_colour, line + 1, 0);
        return;
    }
    write_text_at(row, 1, rs.data_colour, line, 0);
}

void Viewer::show_window() const {
    for (int i = 0; i < kWindowLines; ++i) show_line(first_ + i, kTopRow + i);
    set_cursor(0, kBottomRow, 1);
}

KeyResult Viewer::line_down(Viewer& v, uint16_t&) {
    if (v.at_end()) return KeyResult::kStay;
    ++v.first_;
    v.convert_to(v.first_ + kWindowLines - 1);
    v.show_window();
    return KeyResult::kStay;
}

KeyResult Viewer::line_up(Viewer& v, uint16_t&) {
    if (v.first_ <= 1) return KeyResult::kStay;
    // Lines above the window are already in the work file, so going up needs no conversion.
    --v.first_;
    v.show_window();
    return KeyResult::kStay;
}

KeyResult Viewer::page_up(Viewer& v, uint16_t&) {
    if (v.first_ <= 1) return KeyResult::kStay;
    v.first_ = v.first_ > kWindowLines ? v.first_ - kWindowLines : 1;
    v.show_window();
    return KeyResult::kStay;
}

KeyResult Viewer::page_down(Viewer& v, uint16_t&) {
    if (v.at_end()) return KeyResult::kStay;
    const long old_first = v.first_;
    v.first_ += kWindowLines;
    // The next window ends at old_first + 33. When the file does not reach that far, more is
    // converted and the top is set again from what is really there.
    if (v.lines() < old_first + 2 * kWindowLines - 1) {
        v.convert_to(v.lines() + kWindowLines);
        v.first_ = std::max(1L, std::min(v.first_, v.lines() - kWindowLines + 1));
    }
    v.show_window();
    return KeyResult::kStay;
}

KeyResult Viewer::leave(Viewer&, uint16_t&) { return KeyResult::kLeave; }

void Viewer::run() {
    const RunSettings& rs = run_settings();
    clear_area(22, 0, 23, 79);
    write_text_at(22, 1, rs.prompt_colour, "<PgUp> - Prior Screen, <PgDn> - Next Screen, or Arrow Keys to Scroll", 0);
    write_text_at(23, 1, rs.prompt_colour, "<Esc> or <F10> to Continue", 0);
    // Only the first window of a document is converted before it is drawn; the rest follows as the
    // keys ask for it.
    convert_to(kWindowLines);
    show_window();
    for (;;) {
        uint16_t key = get_key();
        // The actions redraw for themselves, so the loop just waits for the one result that
        // leaves.
        if (dispatch_key(*this, std::span<const KeyRow<Viewer>>(kKeys), key) == KeyResult::kLeave) return;
    }
}

// A saved rectangle of the screen, put back when it goes.
class SavedRows {
public:
    SavedRows(int top, int count) { save_screen_area(&block_, 0, top, count, 80); }
    ~SavedRows() { restore_screen_area(block_); }
    // A copy would hold the same block and put it back a second time.
    SavedRows(const SavedRows&) = delete;
    SavedRows& operator=(const SavedRows&) = delete;

private:
    uint16_t* block_ = nullptr;
};

std::string document_path(const LetterDefinition& letter) {
    // The field may be filled to its last byte without a NUL, so its size bounds the length.
    return std::string(letter.document, strnlen(letter.document, sizeof letter.document));
}

// Steps 1 and 2 of the viewer, then its window.
void run_viewer(const LetterDefinition& letter, char kind, int page_file, int lines_per_page) {
    const SavedRows hints(22, 2);
    // Its destructor closes and deletes the work file on every return below, those after a message
    // included.
    LetterViewFile file;
    const std::string path = view_file_path();
    if (!file.create(path)) {
        letter_message(kMsgViewWorkFileNotMade, path);
        return;
    }
    std::string bytes;
    std::unique_ptr<DocumentConversion> document;
    if (kind == kBuiltinKind) {
        convert_letter_pages(file, page_file, letter, lines_per_page);
    } else if (kind == '1' || kind == '3' || kind == '4' || kind == '5') {
        // viewing_kind has already turned '2' into '3', so '2' does not arrive here. The four
        // kinds are treated alike: the format is recognised from the document's bytes, not from
        // the kind.
        if (dos::read_binary_file(document_path(letter), &bytes, kMostDocumentBytes) != dos::TextFileRead::kRead) {
            letter_message(kMsgViewDocumentNotOpened);
            return;
        }
        DocumentFormat format;
        if (!recognise_document(bytes, &format)) {
            letter_message(kMsgViewFormatUnknown);
            return;
        }
        document = std::make_unique<DocumentConversion>(bytes, format, letter_code_text(letter));
    } else {
        letter_message(kMsgViewFormatUnknown);
        return;
    }
    // For stored pages `document` is still null, which tells the viewer that nothing remains to be
    // converted.
    Viewer(file, document.get()).run();
}

// The system's kind as the viewer reads it: '2' is viewed as '3'; a kind
// that names no word processor is the built-in formatter's pages. A letter
// of the built-in formatter (its own kind names no word processor) was
// sent from its pages and is shown from them whatever the system's kind.
char viewing_kind(int parm, const LetterDefinition& letter) {
    // The letter's kind decides only whether there is a document to show. For a letter of kind '4'
    // under a system of kind '2' the result is '3'.
    if (letter.word_processor_kind < '1' || letter.word_processor_kind > '5') return kBuiltinKind;
    SystemParameters parameters{};
    // Without the system's parameters the view falls back on the stored pages.
    if (check_file_error("read", parm, read_system_parameters(parm, parameters)) != 0) return kBuiltinKind;
    const char kind = parameters.word_processor_kind;
    if (kind == '2') return '3';
    return kind >= '1' && kind <= '5' ? kind : kBuiltinKind;
}

int letter_lines_per_page(int parm, const LetterDefinition& letter) {
    FormRecord form{};
    const KeyText key = KeyText().add(&kFormKeyLetter, 1).add_padded(std::string_view(letter.form_code, 6), 6);
    if (check_file_error("read", parm, read_stored(parm, key, &form, sizeof form, true)) != 0)
        return kDefaultLinesPerPage;
    return form.lines_per_page;
}

}  // namespace

bool viewed_letter_code(const ActivityRecord& activity, char code[6]) {
    std::string line(note_line(activity, 0));
    // Upper case first, so that "Letter: ab12" is found by the mark and yields the code AB12.
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = line.find(kLetterMark);
    if (at == std::string::npos) return false;
    // The start cannot lie past the end of the line, as the mark was found there. A code cut short
    // by the line's end, such as "AB", is filled up with blanks to six characters.
    const std::string after = line.substr(at + std::strlen(kLetterMark), 6);
    std::memset(code, ' ', 6);
    std::memcpy(code, after.data(), after.size());
    return true;
}

void view_letter(const ActivityRecord& activity) {
    char code[6];
    // A note that names no letter ends here without a message, before any file is opened.
    if (!viewed_letter_code(activity, code)) return;
    const RunSettings& rs = run_settings();
    std::unique_ptr<LetterDefinition> letter(new (std::nothrow) LetterDefinition());
    if (!letter) {
        letter_message(kMsgNoMemory);
        return;
    }
    StepFile letters;
    if (!open_step_file(letters, rs.definitions_dir, "P5.DAT", kModeReadOnly, "open p5.dat")) return;
    const int16_t st = check_file_error("read", letters.handle,
                                        read_letter_definition(letters.handle, std::string_view(code, 6), *letter));
    // Closed before the status is looked at, so both ways on leave the file closed.
    close_step_file(letters);
    if (st != 0) {
        letter_message(kMsgSequenceLetterMissing, MessageArg::field(code, 6));
        return;
    }
    StepFile parm;
    if (!open_step_file(parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys")) return;
    const char kind = viewing_kind(parm.handle, *letter);
    const int lines_per_page = letter_lines_per_page(parm.handle, *letter);
    // The kind and the lines per page are held as values by now, so the parameter file need not
    // stay open during the view.
    close_step_file(parm);
    StepFile pages;
    if (!open_step_file(pages, rs.definitions_dir, "P6.DAT", kModeReadOnly, "open p6.dat")) return;
    {
        // The block ends before the page file is closed, putting the window's rows back first.
        // run_viewer saves and restores the hint rows itself.
        const SavedRows window(kTopRow, kWindowLines);
        run_viewer(*letter, kind, pages.handle, lines_per_page);
    }
    close_step_file(pages);
}

// The viewer's two conversions. A page's lines are read within the bytes
// its record holds, and a page chain within the page numbers a letter can
// have, so a damaged letter ends its view instead of running on.
#include "desk/letters/letter_view_conversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
#include "lib/messages/message_numbers.h"
#include "letters/letter_messages.h"
#include "lib/messages/messages.h"

namespace {

// Feeds a letter to a LetterViewFile as text lines between a start and an end marker, with a
// marker after each page. Stored pages are followed through next_page and converted in one call;
// their lines are put with run_on, so text cut at the viewer's width flows into the next line.
// DocumentConversion takes one event at a time from its reader and keeps the unfinished line, the
// page count and its flags between calls, so convert_to can stop and go on in mid-letter. Both
// loops give up once the file reports a failed write.
bool holds_end_mark(const char* line, size_t n) {
    // Written as i + 5 <= n because n - 5 would wrap round for a line shorter than the five
    // characters of "[END]".
    for (size_t i = 0; i + 5 <= n; ++i) {
        if (line[i] != '[') continue;
        char word[4];
        for (int k = 0; k < 3; ++k) word[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i + 1 + k])));
        if (std::memcmp(word, "END", 3) == 0 && line[i + 4] == ']') return true;
    }
    return false;
}

}  // namespace

std::string letter_code_text(const LetterDefinition& letter) {
    std::string code(letter.code, strnlen(letter.code, sizeof letter.code));
    while (!code.empty() && code.back() == ' ') code.pop_back();
    return code;
}

void convert_letter_pages(LetterViewFile& file, int page_file, const LetterDefinition& letter, int lines_per_page) {
    const std::string code = letter_code_text(letter);
    file.write_marker(kViewStartMarker, "Start of Letter " + code);
    std::unique_ptr<LetterPage> page(new (std::nothrow) LetterPage());
    if (!page) {
        letter_message(kMsgNoMemory);
        return;
    }
    char key[kLetterKeyLength];
    // Copies the kind and the code in one go, which relies on the code following the kind directly
    // in LetterDefinition.
    std::memcpy(key, &letter.kind, kLetterKeyLength);
    int number = letter.first_page;
    int pages = 0;
    while (number != 0 && !file.failed()) {
        // Pages are counted, not remembered: a chain 1, 2, 1 is shown for 99 pages before the note
        // appears.
        if (pages == kLastLetterPage) {
            letter_message(kMsgPlainText, "The letter's pages run on past page 99: the rest is not shown");
            break;
        }
        if (check_file_error("read", page_file, read_letter_page(page_file, key, number, *page)) != 0) break;
        number = page->next_page;
        // The lines the record holds, never past the buffer.
        const size_t held = std::clamp<size_t>(page->length, offsetof(LetterPage, text), kLetterPageTextEnd) -
                            offsetof(LetterPage, text);
        size_t at = 0;
        for (int line = 0; line < lines_per_page && at < held; ++line) {
            const char* text = page->text + at;
            const size_t n = strnlen(text, held - at);
            // Ends this page alone; the chain still goes on to the next one.
            if (holds_end_mark(text, n)) break;
            file.put_line(std::string(text, n), true);
            // Steps over the NUL. Text without one ran to the end of what is held, so this passes
            // `held` and ends the loop.
            at += n + 1;
        }
        // Text still carried belongs to this page and has to come out before its marker.
        file.put_carry(true);
        file.write_marker(kViewPageMarker, "End of Page " + std::to_string(++pages));
    }
    file.write_marker(kViewEndMarker, "End of Letter " + code);
}

DocumentConversion::DocumentConversion(const std::string& document, const DocumentFormat& format, std::string code)
    : reader_(document, format), code_(std::move(code)) {}

void DocumentConversion::end_line(LetterViewFile& file) {
    file.put_line(text_, false);
    text_.clear();
}

// `lines` is the total wanted in the file, not a number to add. The total may be passed by a
// little, as one event can write several lines.
void DocumentConversion::convert_to(LetterViewFile& file, long lines) {
    if (!started_) {
        started_ = true;
        file.write_marker(kViewStartMarker, "Start of Letter " + code_);
    }
    while (!complete_ && file.lines() < lines) {
        if (file.failed()) {
            // Counting a failed file as complete stops the viewer from asking for more.
            complete_ = true;
            return;
        }
        char c = 0;
        switch (reader_.next(&c)) {
        case DocumentEvent::kText:
            text_ += c;
            // The line may be cut in mid-word here. It is put without run_on, so the carried part
            // gets no blank and the next character joins straight on to it.
            if (text_.size() >= kViewTextWidth) end_line(file);
            break;
        case DocumentEvent::kLineEnd:
            end_line(file);
            break;
        case DocumentEvent::kPageEnd:
            end_line(file);
            file.write_marker(kViewPageMarker, "End of Page " + std::to_string(++pages_));
            break;
        case DocumentEvent::kLetterEnd:
            if (!text_.empty()) end_line(file);
            // The last line may have left carried text, which would be lost behind the end marker.
            file.put_carry(false);
            file.write_marker(kViewEndMarker, "End of Letter " + code_);
            complete_ = true;
            break;
        }
    }
}

// The desk's page storage over the file layer: pages read bounded by their
// own record, written from fixed lines, and a letter's pages walked by key
// (collected first, so a copy or a delete never moves the walk it is in).
#include "desk/letters/letter_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"

namespace {

// Moves page text between two shapes: fixed lines of kPageLineStride bytes in memory, and a stored
// LetterPage whose trimmed lines each end in a NUL and whose length word covers head and text.
// load_page_lines and build_page_record are the two directions. Links handed to callers pass
// through in_range, so they are 0 or a number from 1 to 99. Counting, copying, deleting and the
// search for a free number all rest on letter_pages, which gathers its own copies of the records
// before anything is written or deleted.
constexpr size_t kPageHead = offsetof(LetterPage, text);

// A link outside the range becomes 0, the value for no page, so a bad number ends the chain.
int in_range(int n) { return is_page_number(n) ? n : 0; }

bool same_letter(const LetterPage& page, const char* key7) {
    return std::memcmp(page.key, key7, kLetterKeyLength) == 0;
}

// '0' and '7' give 7. Two digits cannot pass 99, so the result can index used[] in
// free_page_number; a key without digits gives 0, a slot its search does not look at.
int page_number_of(const LetterPage& page) {
    const char a = page.key[7], b = page.key[8];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
}

// Each stored page of the letter, in key order (at most 99 of them).
std::vector<std::unique_ptr<LetterPage>> letter_pages(int p6, const char* key7) {
    std::vector<std::unique_ptr<LetterPage>> pages;
    char start[kLetterKeyLength + 1] = {};
    std::memcpy(start, key7, kLetterKeyLength);
    // Positions on the seven key bytes alone, without a page number, so reading forward begins at
    // the letter's lowest page. The walk ends at the first record with another key or at a status
    // other than 0.
    check_file_error("read", p6, start_read(p6, 0, start));
    while (pages.size() < static_cast<size_t>(kLastLetterPage)) {
        auto page = std::make_unique<LetterPage>();
        std::memset(page.get(), 0, sizeof *page);
        const int16_t st = check_file_error("read", p6, read_forward(p6, 0, page.get(), sizeof *page));
        if (st != 0 || !same_letter(*page, key7)) break;
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace

bool is_page_number(int n) { return n >= 1 && n <= kLastLetterPage; }

int16_t load_page_lines(int p6, const char* key7, int n, char* lines, int count, PageLinks& links) {
    // Blank lines and no links are set up before the read, so every failing return leaves a usable
    // empty page. `lines` must have room for count * kPageLineStride bytes.
    std::memset(lines, ' ', static_cast<size_t>(count) * kPageLineStride);
    for (int k = 0; k < count; ++k) lines[static_cast<size_t>(k) * kPageLineStride + kPageLineChars] = '\0';
    links = PageLinks{};
    auto page = std::make_unique<LetterPage>();
    int16_t st = read_letter_page(p6, key7, n, *page);
    if (st == kDamagedRecord) {
        // Shown empty it would be stored empty: the page is left alone.
        char text[80];
        // key7 + 1 steps over the kind byte, so the box names the six characters of the code.
        std::snprintf(text, sizeof text, "Page %d of letter %.6s is damaged and is not read", n, key7 + 1);
        show_text_box_and_tell(text);
        return st;
    }
    st = check_file_error("read", p6, st);
    if (st != 0) return st;
    links.previous = in_range(page->previous_page);
    links.next = in_range(page->next_page);
    // The record's own length bounds the text: a page without its NULs
    // is read no further than it was stored.
    const size_t end = std::min<size_t>({page->length, sizeof *page, kLetterPageTextEnd});
    size_t at = kPageHead;
    const auto* bytes = reinterpret_cast<const unsigned char*>(page.get());
    // A length below the head makes `end` smaller than `at`, and the page stays blank.
    for (int k = 0; k < count && at < end; ++k) {
        char* line = lines + static_cast<size_t>(k) * kPageLineStride;
        size_t c = 0;
        while (at < end && bytes[at] != '\0') {
            // Characters past the line's limit are stepped over but not kept, so the next line
            // still begins after its NUL. The bytes are unsigned: as signed characters, those from
            // 128 up would test below ' ' and turn into blanks.
            if (c < static_cast<size_t>(kPageLineChars)) line[c++] = bytes[at] < ' ' ? ' ' : static_cast<char>(bytes[at]);
            ++at;
        }
        ++at;   // the NUL
    }
    return 0;
}

size_t build_page_record(LetterPage& page, const char* key7, int n, const char* lines, int count, PageLinks links) {
    std::memset(&page, 0, sizeof page);
    const KeyText key = letter_page_key(key7, n);
    std::memcpy(page.key, key.c_str(), kLetterPageKeyLength);
    page.previous_page = static_cast<int16_t>(links.previous);
    page.next_page = static_cast<int16_t>(links.next);
    size_t at = 0;
    // A full line takes 133 bytes with its NUL, and 99 of them are what the record can hold;
    // further lines are not stored.
    count = std::min(count, kMostPageLines);
    for (int k = 0; k < count; ++k) {
        const char* line = lines + static_cast<size_t>(k) * kPageLineStride;
        size_t len = strnlen(line, kPageLineChars);
        while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\0')) --len;
        for (size_t c = 0; c < len; ++c) page.text[at + c] = line[c] == '\0' ? ' ' : line[c];
        at += len;
        // A blank line still stores its NUL, which keeps the lines below it at their numbers.
        // "Dear Sir", a blank line and "Yours" take 9 + 1 + 6 = 16 bytes, for a length of 31 with
        // the head of 15.
        page.text[at++] = '\0';
    }
    page.length = static_cast<uint16_t>(kPageHead + at);
    return page.length;
}

int16_t store_page_lines(int p6, const char* key7, int n, const char* lines, int count, PageLinks links) {
    // A number outside 1 to 99 is turned away before a record or key is built from it.
    if (!is_page_number(n)) return recman::kKeyNotFound;
    auto page = std::make_unique<LetterPage>();
    build_page_record(*page, key7, n, lines, count, links);
    return check_file_error("write", p6, write_record(p6, letter_page_key(key7, n).c_str(), page.get()));
}

int16_t relink_page(int p6, const char* key7, int n, PageLinks links) {
    auto page = std::make_unique<LetterPage>();
    const int16_t st = check_file_error("read", p6, read_letter_page(p6, key7, n, *page));
    if (st != 0) return st;
    page->previous_page = static_cast<int16_t>(links.previous);
    page->next_page = static_cast<int16_t>(links.next);
    // Brings a stored length within the head and the size of the record before it is written back;
    // the text itself is unchanged.
    page->length = static_cast<uint16_t>(std::clamp<size_t>(page->length, kPageHead, sizeof *page));
    return check_file_error("write", p6, write_record(p6, letter_page_key(key7, n).c_str(), page.get()));
}

PageLinks stored_page_links(int p6, const char* key7, int n) {
    auto page = std::make_unique<LetterPage>();
    // A page that cannot be read gives the same result as one without links, so callers cannot
    // tell the two apart here.
    if (check_file_error("read", p6, read_letter_page(p6, key7, n, *page)) != 0) return {};
    return {in_range(page->previous_page), in_range(page->next_page)};
}

int free_page_number(int p6, const char* key7) {
    bool used[kLastLetterPage + 1] = {};
    for (const auto& page : letter_pages(p6, key7)) used[page_number_of(*page)] = true;
    // Gaps are filled first: with pages 1, 2 and 4 stored the answer is 3. Page numbers therefore
    // say nothing about reading order, which the links alone hold.
    for (int n = 1; n <= kLastLetterPage; ++n)
        if (!used[n]) return n;
    return 0;
}

int count_letter_pages(int p6, const char* key7) { return static_cast<int>(letter_pages(p6, key7).size()); }

int copy_letter_pages(int p6, const char* from_key7, const char* to_key7) {
    int copied = 0;
    for (auto& page : letter_pages(p6, from_key7)) {
        // Only the letter's part of the key changes. The page number behind it stays, and so do
        // the links, which are page numbers within the letter and hold for the copy too.
        std::memcpy(page->key, to_key7, kLetterKeyLength);
        char key[kLetterPageKeyLength + 1] = {};
        std::memcpy(key, page->key, kLetterPageKeyLength);
        page->length = static_cast<uint16_t>(std::clamp<size_t>(page->length, kPageHead, sizeof *page));
        // A page that fails to be written is left out of the count and the rest are still tried,
        // so a result below the number of source pages shows an incomplete copy.
        if (check_file_error("write", p6, write_record(p6, key, page.get())) == 0) ++copied;
    }
    return copied;
}

int delete_letter_pages(int p6, const char* key7) {
    int deleted = 0;
    for (const auto& page : letter_pages(p6, key7)) {
        // The extra zeroed byte ends the key as a string for delete_record.
        char key[kLetterPageKeyLength + 1] = {};
        std::memcpy(key, page->key, kLetterPageKeyLength);
        if (check_file_error("delete", p6, delete_record(p6, key)) == 0) ++deleted;
    }
    return deleted;
}

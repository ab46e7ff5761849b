// A letter's text pages in P6.DAT as the desk keeps them: one page read
// into and stored from a buffer of fixed lines, the chain links of each
// page kept in range, a free page number, and every page of a letter
// copied to another code or deleted. Owns the page record's build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "letters/letter_records.h"

// A page's lines in memory: 132 characters and a NUL each.
constexpr int kPageLineChars = static_cast<int>(kLetterLineLimit);
constexpr int kPageLineStride = kPageLineChars + 1;
// The most lines a page record can hold at full width.
constexpr int kMostPageLines = static_cast<int>((kLetterPageBufferSize - 15) / kPageLineStride);
static_assert(kMostPageLines == 99);

struct PageLinks {
    int previous = 0;   // 0: none
    int next = 0;
};

bool is_page_number(int n);

// The lines of page n of the letter (its 7-byte key) into `lines` (count
// lines of kPageLineStride bytes, blank-filled, NULs made blanks); the
// page's links into `links`, a link outside 1 to 99 read as none. Reads
// never go past the record's own length or kLetterPageTextEnd, and a line
// longer than 132 characters is cut there. 0 when it was stored, 4 when
// not (an empty page with no links), kDamagedRecord (said in a box) for
// a record whose length word does not fit it, else the file layer's status.
int16_t load_page_lines(int p6, const char* key7, int n, char* lines, int count, PageLinks& links);

// The page record of these lines: length word 15 + each line without its
// trailing blanks and a NUL; returns the record's length.
size_t build_page_record(LetterPage& page, const char* key7, int n, const char* lines, int count, PageLinks links);

// Writes page n with these lines and links.
int16_t store_page_lines(int p6, const char* key7, int n, const char* lines, int count, PageLinks links);

// Sets the links of a stored page (read, changed, written); 4 when the
// page is not stored.
int16_t relink_page(int p6, const char* key7, int n, PageLinks links);

// The links a stored page holds (none when it is not stored).
PageLinks stored_page_links(int p6, const char* key7, int n);

// The first page number 1 to 99 with no record; 0 when all are taken.
int free_page_number(int p6, const char* key7);
// The pages stored under the letter's key (walked by key, at most 99).
int count_letter_pages(int p6, const char* key7);

// Every page "L" + old code + NN written again under the new key, in key
// order, until the first key of another letter. The count copied.
int copy_letter_pages(int p6, const char* from_key7, const char* to_key7);
// Every page of the letter deleted; the count.
int delete_letter_pages(int p6, const char* key7);

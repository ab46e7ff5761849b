// Turning a letter into the viewer's display lines: the built-in
// formatter's pages all at once, a word processor's document a number of
// lines at a time as the window moves down. Both end with the end marker.
#pragma once

#include <string>

#include "desk/letters/letter_document_reader.h"
#include "desk/letters/letter_view_file.h"
#include "letters/letter_records.h"

// The letter's page chain from its first page: each page's lines (at most
// the lines per page, none from a line holding "[END]" on), the end-of-page
// marker after each. A missing page ends the letter; a chain that comes
// back on itself ends at the last page number with a note.
void convert_letter_pages(LetterViewFile& file, int page_file, const LetterDefinition& letter, int lines_per_page);

// A document's conversion, resumed as more lines are wanted.
class DocumentConversion {
public:
    DocumentConversion(const std::string& document, const DocumentFormat& format, std::string code);

    // Converts until the file holds `lines` lines or the letter has ended.
    void convert_to(LetterViewFile& file, long lines);
    bool complete() const { return complete_; }

private:
    void end_line(LetterViewFile& file);

    DocumentReader reader_;
    std::string code_;
    std::string text_;
    int pages_ = 0;
    bool started_ = false;
    bool complete_ = false;
};

// The letter's code as the markers name it: trailing blanks removed.
std::string letter_code_text(const LetterDefinition& letter);

// The letter viewer's work file "VIEW-LTR.<user>" in the definitions
// directory: 79-byte display lines, numbered from 1, each the text (at
// most 78 characters) followed by NULs, or a marker line (start of
// letter, end of page, end of letter). Lines pass through the viewer's
// wrapping with its carried-over text. The file is private (an exclusive
// 0600 create; one a killed desk of this user left is replaced) and is
// deleted on every way out, the program's end by a signal included.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kViewLineSize = 79;
constexpr size_t kViewTextWidth = 78;
constexpr char kViewStartMarker = 1;
constexpr char kViewPageMarker = 2;
constexpr char kViewEndMarker = 3;

// "VIEW-LTR." and the user's id (3 characters), blanks made 'x', in the
// definitions directory.
std::string view_file_path();
// Deletes the file at the DOS path when it is a plain file of this user
// (one a killed run left); anything else at the name is left alone.
void remove_left_work_file(const std::string& dos_path);

class LetterViewFile {
public:
    LetterViewFile() = default;
    ~LetterViewFile() { close(); }
    LetterViewFile(const LetterViewFile&) = delete;
    LetterViewFile& operator=(const LetterViewFile&) = delete;

    // Creates the file empty; false when it cannot be made.
    bool create(const std::string& dos_path);
    // Closes and deletes it.
    void close();

    long lines() const { return lines_; }
    // Line n (from 1) into `line` (kViewLineSize bytes); false past the end.
    bool read(long n, char* line) const;

    // A marker line with its text.
    void write_marker(char marker, const std::string& text);
    // A line of text through the wrapping: the carried text goes in front;
    // a result of 78 characters or more is cut at its last blank within
    // 77 columns (or at 78 without one) and the rest carried on; with
    // `run_on` the carried text gets a blank at its end, so that it runs
    // into the next line.
    void put_line(const std::string& text, bool run_on);
    // The carried text written out as lines.
    void put_carry(bool run_on);
    // A line could not be written in full (message 651 was shown).
    bool failed() const { return failed_; }

private:
    void write_record(const std::string& record);

    int fd_ = -1;
    long lines_ = 0;
    std::string path_;
    std::string carry_;
    bool failed_ = false;
};

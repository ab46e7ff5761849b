// The viewer's work file and its wrapping: records at (n - 1) x 79, the
// carried text kept in memory between lines.
#include "desk/letters/letter_view_file.h"

#include <cstring>

#include "lib/dos/path_building.h"
#include "lib/messages/message_numbers.h"
#include "letters/letter_messages.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/dos/private_file.h"

namespace {

// Stores display lines as records of one fixed size, so that line n is found by its number without
// an index. put_line and put_carry do the wrapping and share carry_, the text cut from one line
// and waiting for the next; write_record appends the result and alone raises lines_. After a
// failed write, further lines are dropped until create starts a new file. create has to succeed
// before anything is written, and close deletes the file as well as closing it.
constexpr size_t kNameBlanksChecked = 12;

}  // namespace

std::string view_file_path() {
    char name[16];
    std::memcpy(name, "VIEW-LTR.", 9);
    std::memcpy(name + 9, run_settings().user_code, 3);
    name[12] = '\0';
    // User code "AB " gives VIEW-LTR.ABx.
    for (size_t i = 0; i < kNameBlanksChecked && name[i] != '\0'; ++i)
        if (name[i] == ' ') name[i] = 'x';
    return join_path(run_settings().definitions_dir, name);
}

void remove_left_work_file(const std::string& dos_path) {
    if (!dos::path_exists(dos_path)) return;
    // Taken over only when it is a plain file of this user, then deleted.
    const int fd = dos::recreate_private_file(dos_path);
    if (fd < 0) return;
    dos::close_work_file(fd);
    dos::remove_file(dos_path);
}

bool LetterViewFile::create(const std::string& dos_path) {
    close();
    int fd = dos::create_private_work_file(dos_path);
    // The result -2 leads to one removal and a second try; other failures are final at once.
    if (fd == -2) {
        remove_left_work_file(dos_path);
        fd = dos::create_private_work_file(dos_path);
    }
    if (fd < 0) return false;
    fd_ = fd;
    path_ = dos_path;
    lines_ = 0;
    carry_.clear();
    failed_ = false;
    // Covers a program end that does not pass through close, which withdraws this again.
    dos::remove_at_process_end(path_);
    return true;
}

void LetterViewFile::close() {
    // Makes a second close do nothing, such as the destructor's after an explicit one.
    if (fd_ < 0) return;
    dos::close_block_file(fd_);
    dos::remove_file(path_);
    dos::let_go_at_process_end(path_);
    fd_ = -1;
    lines_ = 0;
}

bool LetterViewFile::read(long n, char* line) const {
    if (fd_ < 0 || n < 1 || n > lines_) return false;
    return dos::read_block(fd_, (n - 1) * static_cast<long>(kViewLineSize), line, kViewLineSize) ==
           static_cast<long>(kViewLineSize);
}

void LetterViewFile::write_record(const std::string& record) {
    if (failed_) return;
    char line[kViewLineSize] = {};
    // At most 78 of the 79 zeroed bytes are filled, so every record ends in a NUL.
    std::memcpy(line, record.data(), std::min(record.size(), kViewTextWidth));
    if (dos::write_block(fd_, lines_ * static_cast<long>(kViewLineSize), line, kViewLineSize, false) !=
        static_cast<long>(kViewLineSize)) {
        // Later calls return at the top, so the message appears once. lines_ is not raised, which
        // keeps the broken record out of read's range.
        failed_ = true;
        letter_message(kMsgViewLineNotWritten);
        return;
    }
    ++lines_;
}

void LetterViewFile::write_marker(char marker, const std::string& text) { write_record(std::string(1, marker) + text); }

void LetterViewFile::put_line(const std::string& text, bool run_on) {
    std::string line = carry_ + text;
    carry_.clear();
    if (line.size() >= kViewTextWidth) {
        // The last place tried is index 76. A line of 90 characters with its last such blank at 70
        // is written as 70 characters; the blank is dropped and 19 are carried.
        size_t cut = line.rfind(' ', kViewTextWidth - 2);
        if (cut != std::string::npos) {
            carry_ = line.substr(cut + 1);
            line.resize(cut);
        } else {
            carry_ = line.substr(kViewTextWidth);
            line.resize(kViewTextWidth);
        }
        // An empty carry stays empty, or the next line would begin with a blank.
        if (run_on && !carry_.empty()) carry_ += ' ';
    }
    write_record(line);
}

void LetterViewFile::put_carry(bool run_on) {
    while (!carry_.empty() && !failed_) {
        // A carried run-on blank alone ends the text.
        if (carry_ == " ") {
            carry_.clear();
            return;
        }
        std::string rest;
        // carry_ must be empty before put_line, which would otherwise put the same text in front
        // of itself.
        rest.swap(carry_);
        // put_line adds the run-on blank again if part of the text is carried once more.
        if (run_on && rest.back() == ' ') rest.pop_back();
        put_line(rest, run_on);
    }
}

// Naming, making, reading, writing and removing the listings' work file.
#include "desk/activities/listing_work_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/fatal/file_error.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/dos/private_file.h"

namespace {
constexpr char kPrefix[] = "KVPM";
constexpr size_t kPrefixSize = 4;
constexpr size_t kNumberSize = 4;
constexpr int kMostTries = 10000;
constexpr int kNameExists = -2;
}  // namespace

// Trailing blanks and zero bytes go first, so padding is not taken for part of the name.
// "ABCD0012.TMP" gives "KVPM0012.TMP", "ABCD12" gives "KVPM1200", and a null name gives
// "KVPM0000".
std::string first_listing_file_name(const char* work_file_name) {
    std::string rest = work_file_name ? work_file_name : "";
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\0')) rest.pop_back();
    rest = rest.size() > kPrefixSize ? rest.substr(kPrefixSize) : std::string();
    if (rest.size() < kNumberSize) rest.append(kNumberSize - rest.size(), '0');
    return kPrefix + rest;
}

std::string next_listing_file_name(const std::string& name) {
    const std::string number = name.size() > kPrefixSize ? name.substr(kPrefixSize, kNumberSize) : std::string();
    char text[16];
    // 9999 is followed by 0000, so the 10000 tries of open can go once round the numbers. Text
    // that is no number counts as 0 and gives 0001.
    std::snprintf(text, sizeof text, "%04d", (std::atoi(number.c_str()) + 1) % 10000);
    const std::string after = name.size() > kPrefixSize + kNumberSize ? name.substr(kPrefixSize + kNumberSize) : "";
    return kPrefix + std::string(text) + after;
}

bool ListingWorkFile::open() {
    close();
    const RunSettings& rs = run_settings();
    // strnlen bounds the copy in case the settings field is filled to its end without a zero byte.
    std::string name = first_listing_file_name(std::string(rs.work_file_name, strnlen(rs.work_file_name, sizeof rs.work_file_name)).c_str());
    for (int tries = 0; tries < kMostTries; ++tries) {
        const int fd = dos::create_private_work_file(name);
        if (fd >= 0) {
            fd_ = fd;
            name_ = name;
            lines_ = 0;
            // However the program ends (a break, a signal, a key script
            // that ran out, the file-error report), the file goes with it.
            set_listing_work_file(name_.c_str(), fd_);
            dos::remove_at_process_end(name_);
            return true;
        }
        // A name in use leads to the next number; another failure ends the search at once.
        if (fd != kNameExists) return false;
        name = next_listing_file_name(name);
    }
    return false;
}

void ListingWorkFile::close() {
    if (fd_ < 0) return;
    dos::close_block_file(fd_);
    dos::remove_file(name_);
    set_listing_work_file("", -1);
    // The removal at process end is given up after the file has been removed, so a program end in
    // between is still covered. name_ keeps the old name.
    dos::let_go_at_process_end(name_);
    fd_ = -1;
    lines_ = 0;
}

bool ListingWorkFile::read(long n, void* line) const {
    if (fd_ < 0 || n < 0 || n >= lines_) return false;
    return dos::read_block(fd_, n * static_cast<long>(line_size_), line, line_size_) ==
           static_cast<long>(line_size_);
}

// Writing at lines_ appends, and the count grows after a complete write, so the lines have no gaps
// and a failed append stays out of reach of read.
bool ListingWorkFile::write(long n, const void* line) {
    if (fd_ < 0 || n < 0 || n > lines_) return false;
    if (dos::write_block(fd_, n * static_cast<long>(line_size_), line, line_size_, false) !=
        static_cast<long>(line_size_))
        return false;
    if (n == lines_) ++lines_;
    return true;
}

void ListingWorkFile::remove(long first, long count) {
    if (fd_ < 0 || first < 0 || count <= 0 || first >= lines_) return;
    if (first + count > lines_) count = lines_ - first;
    const long after = lines_ - first - count;
    if (after > 0) {
        std::vector<char> rest(static_cast<size_t>(after) * line_size_);
        dos::read_block(fd_, (first + count) * static_cast<long>(line_size_), rest.data(), rest.size());
        dos::write_block(fd_, first * static_cast<long>(line_size_), rest.data(), rest.size(), false);
    }
    lines_ -= count;
    dos::truncate_block_file(fd_, lines_ * static_cast<long>(line_size_));
}

// run_custom_program: the exchange file (database name, the record, the
// data directory) made fresh with mkstemp and mode 0600, the user's program
// run at the path that was checked, with the file's name as its one
// argument word, and the record read back. The file is removed on every
// way out, a program's exit on the way included.
#include "desk/custom/custom_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dos/run_dos_command.h"
#include "lib/messages/messages.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "platform/commands/program_search.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/dos/private_file.h"

namespace {

constexpr size_t kOwnerBytes = 4;
constexpr int kStopRecordManager = 1;

// The exchange file for one call; should the program end meanwhile (exit
// or a terminating signal) the file goes with it.
class ExchangeFile {
public:
    ExchangeFile() {
        fd_ = dos::create_unique_private_file(kExchangeFilePrefix, &name_);
        if (fd_ >= 0) dos::remove_at_process_end(name_);
        else error_ = errno;
    }
    ~ExchangeFile() {
        close();
        if (name_.empty()) return;
        dos::remove_file(name_);
        dos::let_go_at_process_end(name_);
    }
    ExchangeFile(const ExchangeFile&) = delete;
    ExchangeFile& operator=(const ExchangeFile&) = delete;

    bool made() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    int error() const { return error_; }
    bool write(long offset, const void* bytes, size_t n) {
        return fd_ >= 0 && dos::write_block(fd_, offset, bytes, n) == static_cast<long>(n);
    }
    void close() {
        if (fd_ >= 0) dos::close_block_file(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string name_;
};

// CUSTOM.EXE of the current directory (any case, with or without its
// suffix), as an absolute path; empty when there is none to run.
std::string custom_program_path() {
    const std::string found = dos::find_program(std::string(".\\") + kCustomProgramName);
    if (found.empty() || dos::is_batch_path(found)) return std::string();
    return dos::real_path(found);
}

void show_file_error(const char* what, int error) {
    char text[64];
    std::snprintf(text, sizeof text, "%s: %d", what, error);
    show_message_box(kMsgPlainText, text);
}

}  // namespace

void run_custom_program(unsigned char* record, size_t owner_offset) {
    const std::string program = custom_program_path();
    if (program.empty()) return;

    uint16_t length_word = 0;
    std::memcpy(&length_word, record, sizeof length_word);
    const size_t n = length_word < sizeof length_word ? sizeof length_word
                     : length_word > kRecordBufferSize ? kRecordBufferSize
                                                       : length_word;
    // What the program may not change: the record's number and its owner.
    char number[kRecordIdSize];
    char owner[kOwnerBytes] = {};
    std::memcpy(number, record + kRecordNumberOffset, sizeof number);
    const bool has_owner = owner_offset + kOwnerBytes <= kRecordBufferSize;
    if (has_owner) std::memcpy(owner, record + owner_offset, sizeof owner);

    ExchangeFile file;
    if (!file.made()) {
        show_file_error("Unable to create file", file.error());
        return;
    }
    const RunSettings& rs = run_settings();
    char directory[kExchangeDirectoryBytes] = {};
    std::memcpy(directory, rs.data_dir, strnlen(rs.data_dir, kExchangeDirectoryBytes - 1));
    file.write(0, rs.database_name, kExchangeNameBytes);
    file.write(kExchangeNameBytes, record, n);
    file.write(static_cast<long>(kExchangeNameBytes + n), directory, sizeof directory);
    file.close();

    run_dos_program(program.c_str(), std::vector<std::string>{file.name()}, kStopRecordManager);

    int error = 0;
    const int fd = dos::open_existing_block_file(file.name(), &error);
    if (fd < 0) {
        show_file_error("Unable to open file", error);
        return;
    }
    dos::read_block(fd, static_cast<long>(kExchangeNameBytes), record, n);
    dos::close_block_file(fd);
    std::memcpy(record, &length_word, sizeof length_word);
    std::memcpy(record + kRecordNumberOffset, number, sizeof number);
    if (has_owner) std::memcpy(record + owner_offset, owner, sizeof owner);
}

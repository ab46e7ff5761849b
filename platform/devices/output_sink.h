// Where report bytes go: a plain file (created, truncated or appended) or a
// printer port. LPT1-LPT3 map to $PELLMARK_LPT1..3: a value starting with
// '|' is a command fed on its standard input, anything else a path
// (default LPTn.PRN in the current directory), to which prints are added.
// Owns the BIOS printer status bits the output checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dev {

// The BIOS printer status byte (interrupt 17h, function 2).
constexpr uint8_t kPrinterTimeOut = 0x01;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterOutOfPaper = 0x20;
constexpr uint8_t kPrinterNotBusy = 0x80;
constexpr uint8_t kPrinterReady = kPrinterNotBusy | kPrinterSelected;
constexpr uint8_t kPrinterFailed = kPrinterSelected | kPrinterIoError;

constexpr int kPrinterPorts = 3;

class OutputSink {
public:
    OutputSink() = default;
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool is_printer() const { return port_ >= 0; }
    // Bytes stored (fewer than asked when the disk or the printer fails).
    size_t write(const void* bytes, size_t count);
    // 0, or for a printer the status byte of the failure: a command that
    // exits non-zero or a descriptor that does not close.
    int close();
    // The printer status after the last write (kPrinterReady for files).
    uint8_t status() const { return status_; }

    // Takes over an open descriptor (closed by close()).
    void adopt(int fd);
    // Plain files by DOS path: created or truncated, or appended to. False
    // when the file does not open.
    bool open_file(const std::string& dos_path, bool append);
    // A plain file that a run cut off goes on with: its first `length`
    // bytes kept, what follows them cut off, written after them. kShorter
    // (nothing opened) when the file holds fewer bytes than that.
    enum class Reopen { kOpen, kNotOpen, kShorter };
    Reopen reopen_file_at(const std::string& dos_path, int64_t length);
    // The bytes of a plain file up to where the next write goes; -1 for a
    // printer or when none is open.
    int64_t file_position() const;
    // Printer port 0 to 2; false (status() tells why) when it does not open.
    bool open_printer(int port);

private:
    int fd_ = -1;
    int port_ = -1;
    int child_ = -1;   // the command of a '|' port
    uint8_t status_ = kPrinterReady;
};

// What port 0 to 2 maps to: the environment value or "LPTn.PRN".
std::string printer_target(int port);
// The port's status as the BIOS would read it now: ready when its command
// is set or its file can be written, else not selected with an I/O error.
uint8_t printer_status(int port);

}  // namespace dev

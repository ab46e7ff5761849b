// Report sinks: plain files and the printer ports. A printer command runs
// through /bin/sh (the value is the user's own configuration, like a DOS
// MODE or NET USE line) with its standard input a pipe from us; SIGPIPE is
// held back while writing so a command that dies shows as a short write.
#include "platform/devices/output_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/dos/path_mapping.h"

namespace dev {
namespace {

// Sends bytes to one descriptor at a time, which may be a plain file, a file standing for a
// printer port, or the pipe into a shell command. Each way of opening first closes what was open,
// then sets the descriptor, port and status together. Writing loops until all bytes are taken or
// an error marks the status as failed. Closing ends the command's input, waits for its exit and
// folds an earlier printer failure into its result. The free functions at the end resolve a port's
// target and judge its readiness without opening it.
bool is_command(const std::string& target) { return !target.empty() && target[0] == '|'; }

// Writes with SIGPIPE blocked; a SIGPIPE raised by a dead reader (also on
// a partial write) is taken off again so it never reaches the program.
ssize_t write_no_sigpipe(int fd, const void* bytes, size_t count) {
    sigset_t pipe_set, old_set, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    sigpending(&pending);
    // A SIGPIPE that was already pending belongs to someone else and must stay pending, so only
    // one that appears during this write is taken off.
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t n;
    do n = ::write(fd, bytes, count);
    while (n < 0 && errno == EINTR);
    const int saved_errno = errno;
    sigpending(&pending);
    if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
        // The zero timeout makes sigtimedwait collect the pending signal without waiting.
        const timespec none = {0, 0};
        sigtimedwait(&pipe_set, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    errno = saved_errno;
    return n;
}

ssize_t write_plain(int fd, const void* bytes, size_t count) {
    ssize_t n;
    do n = ::write(fd, bytes, count);
    while (n < 0 && errno == EINTR);
    return n;
}

// Returns the write end of the pipe and stores the child's pid, which close() must later reap; on
// failure *child is untouched. Both pipe ends are close-on-exec, so the command does not keep its
// own write end open and can see end of input. The parent drops the read end so that a dead
// command makes writes fail.
int start_command(const std::string& command, int* child) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(pipe_fds[0], STDIN_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit skips the parent's copied exit handlers and
        // stdio buffers, and the non-zero code makes close() report a failure.
        _exit(127);
    }
    ::close(pipe_fds[0]);
    *child = pid;
    return pipe_fds[1];
}

}  // namespace

OutputSink::~OutputSink() { close(); }

void OutputSink::adopt(int fd) {
    close();
    fd_ = fd;
    port_ = -1;
    status_ = kPrinterReady;
}

bool OutputSink::open_file(const std::string& dos_path, bool append) {
    close();
    const std::string path = dos::to_linux_path(dos_path);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path.c_str(), flags, 0666);
    port_ = -1;
    status_ = fd_ >= 0 ? kPrinterReady : kPrinterFailed;
    return fd_ >= 0;
}

// With length 100, a file of 80 bytes gives kShorter and is left alone, while one of 130 is cut to
// 100 and writing goes on from there. The status stays failed until every step has succeeded.
OutputSink::Reopen OutputSink::reopen_file_at(const std::string& dos_path, int64_t length) {
    close();
    port_ = -1;
    status_ = kPrinterFailed;
    if (length < 0) return Reopen::kNotOpen;
    const std::string path = dos::to_linux_path(dos_path);
    // Nothing noted yet: the file may not exist (created empty then).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (length == 0 ? O_CREAT : 0), 0666);
    if (fd < 0) return Reopen::kNotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Reopen::kNotOpen;
    }
    if (st.st_size < length) {
        ::close(fd);
        return Reopen::kShorter;
    }
    // ftruncate does not move the file offset, so the seek is needed even after a cut.
    if ((st.st_size > length && ::ftruncate(fd, length) != 0) || ::lseek(fd, length, SEEK_SET) != length) {
        ::close(fd);
        return Reopen::kNotOpen;
    }
    fd_ = fd;
    status_ = kPrinterReady;
    return Reopen::kOpen;
}

int64_t OutputSink::file_position() const {
    // A printer port has no position to report, even when its target is a file.
    if (fd_ < 0 || port_ >= 0) return -1;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

bool OutputSink::open_printer(int port) {
    close();
    if (port < 0 || port >= kPrinterPorts) {
        status_ = kPrinterTimeOut | kPrinterIoError;
        return false;
    }
    const std::string target = printer_target(port);
    if (is_command(target)) {
        // Success means only that the shell was forked; a command that cannot run shows up later,
        // in write() or close().
        fd_ = start_command(target.substr(1), &child_);
    } else {
        const std::string path = dos::to_linux_path(target);
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    }
    port_ = fd_ >= 0 ? port : -1;
    status_ = fd_ >= 0 ? kPrinterReady : kPrinterFailed;
    return fd_ >= 0;
}

size_t OutputSink::write(const void* bytes, size_t count) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    const char* p = static_cast<const char*>(bytes);
    while (done < count) {
        // Only a printer command's pipe can raise SIGPIPE; a file is written plainly.
        const ssize_t n = child_ > 0 ? write_no_sigpipe(fd_, p + done, count - done)
                                     : write_plain(fd_, p + done, count - done);
        if (n <= 0) {
            // The failed status stays until the next open or adopt, so close() can still report it
            // for a printer port.
            status_ = kPrinterFailed;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

int OutputSink::close() {
    if (fd_ < 0) return 0;
    // The pipe must be closed before the wait below: a command that reads to end of input would
    // otherwise never exit, and waitpid would never return.
    int result = ::close(fd_) == 0 ? 0 : kPrinterFailed;
    fd_ = -1;
    if (child_ > 0) {
        int wstatus = 0;
        pid_t r;
        do r = waitpid(child_, &wstatus, 0);
        while (r < 0 && errno == EINTR);
        if (r < 0 || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) result = kPrinterFailed;
        child_ = -1;
    }
    if (port_ >= 0 && result != 0) status_ = kPrinterFailed;
    // Reports a write that failed earlier even if the close itself went well: the result is then
    // kPrinterFailed, 0x10 | 0x08 = 0x18.
    if (port_ >= 0 && status_ != kPrinterReady) result = status_;
    port_ = -1;
    return result;
}

std::string printer_target(int port) {
    const std::string name = "PELLMARK_LPT" + std::to_string(port + 1);
    const char* value = std::getenv(name.c_str());
    // A variable set to nothing counts as unset, so port 0 then maps to LPT1.PRN.
    if (value != nullptr && value[0] != '\0') return value;
    return "LPT" + std::to_string(port + 1) + ".PRN";
}

uint8_t printer_status(int port) {
    if (port < 0 || port >= kPrinterPorts) return kPrinterTimeOut | kPrinterIoError;
    const std::string target = printer_target(port);
    if (is_command(target)) return kPrinterReady;
    const std::string path = dos::to_linux_path(target);
    if (access(path.c_str(), W_OK) == 0) return kPrinterReady;
    // Only a missing file goes on to the directory test, since opening the port would create it
    // there. For "out/LPT1.PRN" that directory is "out", for a bare name "." and for "/LPT1.PRN"
    // the root.
    if (errno != ENOENT) return kPrinterFailed;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return access(dir.c_str(), W_OK) == 0 ? kPrinterReady : kPrinterIoError;
}

}  // namespace dev

// Interrupt 16h to an outside resident module over a Unix-domain socket,
// one connection a request; and the listener the tests stand in with.
#include "platform/devices/keyboard_interrupt.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace dev {
namespace {

// Carries one register exchange per connection over a stream socket: the caller connects, sends
// six bytes and waits for two, while a listener thread at the other end decodes them, runs a
// callback and replies. Both ends build the address and read through the same helpers, so each
// wait for data is bounded by this limit. A failure on the calling side leaves the registers as
// they were. The listener's owner and its thread share the socket, a wake pipe and an atomic
// counter.
constexpr int kAnswerWaitMs = 1000;

bool socket_address(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // A path that would fill sun_path exactly is refused too, because one zero byte from the
    // memset must remain as terminator.
    if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

bool write_all(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a peer that has hung up into an error return instead of a SIGPIPE.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads exactly n bytes, each wait at most wait_ms (-1: no limit).
bool read_all(int fd, unsigned char* p, size_t n, int wait_ms) {
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, wait_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the peer closed before all n bytes came, which counts as failure.
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

void raise_keyboard_interrupt(KeyboardRegisters& regs) {
    const char* path = std::getenv(kResidentSocketVariable);
    sockaddr_un addr;
    if (path == nullptr || !socket_address(path, &addr)) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const unsigned char request[6] = {static_cast<unsigned char>(regs.ax), static_cast<unsigned char>(regs.ax >> 8),
                                      static_cast<unsigned char>(regs.bx), static_cast<unsigned char>(regs.bx >> 8),
                                      static_cast<unsigned char>(regs.cx), static_cast<unsigned char>(regs.cx >> 8)};
    // AX changes only once both bytes are in, low byte first: 0x34 then 0x12 gives 0x1234.
    unsigned char answer[2];
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        write_all(fd, request, sizeof request) && read_all(fd, answer, sizeof answer, kAnswerWaitMs))
        regs.ax = static_cast<uint16_t>(answer[0] | (answer[1] << 8));
    ::close(fd);
}

struct ResidentModuleListener::Impl {
    std::thread thread;
    std::atomic<int> requests{0};
};

ResidentModuleListener::ResidentModuleListener(std::string path, Answer answer)
    : path_(std::move(path)), answer_(std::move(answer)), impl_(new Impl) {
    sockaddr_un addr;
    if (!socket_address(path_, &addr) || ::pipe(wake_) != 0) return;
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Started last, because serve() uses fd_ and wake_ at once.
    impl_->thread = std::thread([this] { serve(); });
}

ResidentModuleListener::~ResidentModuleListener() {
    stop();
    for (int& w : wake_)
        if (w >= 0) ::close(w);
    delete impl_;
}

int ResidentModuleListener::requests() const { return impl_->requests.load(); }

// Joins the thread before closing fd_, so serve() cannot poll a closed or reused descriptor.
// Setting fd_ to -1 makes a second call, such as the destructor's, do nothing. It must not be
// called from the answer callback, where the thread would join itself.
void ResidentModuleListener::stop() {
    if (fd_ < 0) return;
    const char byte = 1;
    if (::write(wake_[1], &byte, 1) < 0) { /* the thread also ends on the closed socket */ }
    if (impl_->thread.joinable()) impl_->thread.join();
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
}

void ResidentModuleListener::serve() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before accept, so a stop wins over a waiting connection.
        if (fds[1].revents != 0) return;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        unsigned char request[6];
        if (read_all(c, request, sizeof request, kAnswerWaitMs)) {
            KeyboardRegisters regs;
            regs.ax = static_cast<uint16_t>(request[0] | (request[1] << 8));
            regs.bx = static_cast<uint16_t>(request[2] | (request[3] << 8));
            regs.cx = static_cast<uint16_t>(request[4] | (request[5] << 8));
            const int ax = answer_(regs);
            // Counted before the reply goes out, so a caller that has its answer already finds it
            // included in requests().
            ++impl_->requests;
            // For a negative value nothing is sent; the close below ends the caller's read early
            // and its AX stays unchanged.
            if (ax >= 0) {
                const unsigned char out[2] = {static_cast<unsigned char>(ax), static_cast<unsigned char>(ax >> 8)};
                write_all(c, out, sizeof out);
            }
        }
        ::close(c);
    }
}

}  // namespace dev

// fork and exec with a close-on-exec pipe that carries exec's errno back,
// so a program that cannot be started is told apart from one that exits
// non-zero. The parent ignores SIGINT and SIGQUIT while it waits.
#include "platform/commands/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/clock/clock.h"

namespace dos {
namespace {

// In the child: put a file on fd, or report errno and leave.
void redirect(const std::string& path, int fd, int flags, int report_fd) {
    if (path.empty()) return;
    int f = open(path.c_str(), flags, 0644);
    if (f < 0 || dup2(f, fd) < 0) {
        // The sign tells the parent which step failed: ENOENT (2) arrives as -2 from a redirection
        // and as 2 from exec.
        int e = -errno;   // negative: the redirection, not exec, failed
        (void)!write(report_fd, &e, sizeof e);
        _exit(127);
    }
    close(f);
}

// The pointers borrow the strings' storage, so the vector passed in must outlive the result and
// stay unchanged. The closing null is the end mark that exec requires.
std::vector<char*> c_strings(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

RunOutcome spawn_and_wait(const ProcessRequest& request) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return not_started(kCannotStart, request.program + ": " + std::strerror(errno), errno);
    std::vector<char*> argv = c_strings(request.argv);
    // Both arrays are built before fork, so the child need not allocate. A null environment means
    // inherit; a non-null empty one gives the program no variables at all.
    std::vector<char*> envp = request.environment ? c_strings(*request.environment) : std::vector<char*>();

    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    // Writes out buffered text now, so that it appears before the child's output.
    std::fflush(nullptr);

    before_idle();  // the program waits for the command, holding nothing back meanwhile
    pid_t pid = fork();
    if (pid == 0) {
        // Ignored signals stay ignored across exec, so without this reset the program could not be
        // stopped with Ctrl-C.
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        close(pipe_fds[0]);
        redirect(request.input_path, STDIN_FILENO, O_RDONLY, pipe_fds[1]);
        redirect(request.output_path, STDOUT_FILENO,
                 O_WRONLY | O_CREAT | (request.append_output ? O_APPEND : O_TRUNC), pipe_fds[1]);
        if (request.environment) execve(request.program.c_str(), argv.data(), envp.data());
        else execv(request.program.c_str(), argv.data());
        int e = errno;
        (void)!write(pipe_fds[1], &e, sizeof e);
        // _exit skips the exit handlers and stdio flushing inherited from the parent, which must
        // run only there.
        _exit(127);
    }
    // Saved at once because the close below may change errno.
    const int fork_errno = errno;
    // Must precede the read: while the parent holds a write end, the pipe never reaches end of
    // file. A successful exec closes the child's end, so read then returns 0.
    close(pipe_fds[1]);
    RunOutcome outcome;
    if (pid < 0) {
        outcome = not_started(kCannotStart, request.program + ": cannot fork: " + std::strerror(fork_errno),
                              fork_errno);
    } else {
        int child_errno = 0;
        ssize_t got;
        do got = read(pipe_fds[0], &child_errno, sizeof child_errno);
        while (got < 0 && errno == EINTR);
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        // A full int means the program never started. The child has been waited for by now in
        // either case, so no zombie remains.
        if (got == static_cast<ssize_t>(sizeof child_errno)) {
            const char* what = child_errno < 0 ? ": cannot redirect: " : ": ";
            outcome = not_started(kCannotStart, request.program + what + std::strerror(std::abs(child_errno)),
                                  std::abs(child_errno));
        } else if (WIFEXITED(wstatus)) {
            outcome.exit_code = WEXITSTATUS(wstatus);
        } else {
            // Shell convention: a program killed by SIGTERM (15) gives 143.
            outcome.exit_code = 128 + WTERMSIG(wstatus);
        }
    }
    close(pipe_fds[0]);
    // Puts back the caller's own handling, on the failed fork path too.
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return outcome;
}

RunOutcome spawn_command_line(const std::string& program, const CommandLine& line,
                              const std::vector<std::string>* environment) {
    ProcessRequest request;
    request.program = program;
    // argv[0] is the word as typed on the line, not the path that was found.
    request.argv = line.words;
    if (!line.input.empty()) request.input_path = linux_path_of(line.input);
    if (!line.output.empty()) request.output_path = linux_path_of(line.output);
    request.append_output = line.append_output;
    request.environment = environment;
    return spawn_and_wait(request);
}

}  // namespace dos

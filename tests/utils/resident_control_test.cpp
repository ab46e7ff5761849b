// tsrctl and tsrctl2 run against a stand-in resident module on the socket
// the environment names: present and accepting, present and refusing,
// absent, and a module that answers only the other signature word.
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/keyboard_interrupt.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "utils/tsrctl/resident_control.h"

namespace {

// State shared between a test and its listener's handler. The test sets the first two fields; the
// handler counts commands and keeps the BX of the last one. The handler holds only a reference, so
// a Module has to outlive its listener.
struct Module {
    uint16_t signature;
    int command_answer;   // AX answered to the command
    int commands = 0;
    uint16_t last_bx = 0;
};

// Builds the handler for one module. A request with a foreign signature gets its own AX back and
// leaves commands at 0; with the right word, a CX other than kResidentCommand is taken as the
// presence check and is not counted.
dev::ResidentModuleListener::Answer module_answer(Module& m) {
    return [&m](const dev::KeyboardRegisters& r) -> int {
        if (r.ax != m.signature) return r.ax;   // not its word: AX as the BIOS leaves it
        if (r.cx != kResidentCommand) return kResidentPresent;
        ++m.commands;
        m.last_bx = r.bx;
        return m.command_answer;
    };
}

// The socket travels in the child's environment, so tests that use this helper leave their own
// unchanged.
RunResult run_control(const std::string& program, const std::string& socket) {
    RunRequest rq;
    rq.program = program;
    rq.env = {{dev::kResidentSocketVariable, socket}};
    rq.timeout_seconds = 20;
    return run_program(rq);
}

// Exit code 0 covers both an accepted command and a module that is not there; the expected count
// of commands tells the two apart.
struct Case {
    const char* program;
    uint16_t module_signature;
    int command_answer;
    int exit_code;
    int commands;
};

TEST(ResidentControl, EachProgramSignalsOnlyItsOwnModuleAndExitsByItsAnswer) {
    const Case cases[] = {
        {"tsrctl", kTsrctlSignature, 0, 0, 1},         // present, accepts
        {"tsrctl", kTsrctlSignature, 7, 0xFE, 1},      // present, refuses
        {"tsrctl2", kTsrctl2Signature, 0, 0, 1},
        {"tsrctl2", kTsrctl2Signature, 0x5345, 0xFE, 1},
        {"tsrctl2", kTsrctlSignature, 0, 0, 0},        // the other word: never signalled
        {"tsrctl", kTsrctl2Signature, 0, 0, 0},
    };
    TempDir dir;
    const std::string socket = dir.path() + "/tsr.sock";
    for (const Case& c : cases) {
        // Made anew for each case, so the counters start from 0.
        Module m{c.module_signature, c.command_answer};
        dev::ResidentModuleListener listener(socket, module_answer(m));
        ASSERT_TRUE(listener.listening());
        const RunResult r = run_control(c.program, socket);
        // Stopped before the counters are read, so that no late request changes them during the
        // checks.
        listener.stop();
        EXPECT_EQ(r.exit_code, c.exit_code) << c.program << " on " << std::hex << c.module_signature << r.describe();
        EXPECT_EQ(m.commands, c.commands) << c.program;
        if (m.commands > 0) {
            EXPECT_NE(m.last_bx, 0) << "the program's own segment goes in BX";
        }
    }
}

TEST(ResidentControl, NoSocketOrNoAnswerIsNotResident) {
    TempDir dir;
    const std::string socket = dir.path() + "/tsr.sock";
    EXPECT_EQ(run_control("tsrctl", socket).exit_code, 0);   // nobody listens there
    EXPECT_EQ(run_control("tsrctl2", "").exit_code, 0);      // no socket named
    int seen = 0;
    // Answers -1 even to the presence check, so a count of 1 shows that no command followed it.
    dev::ResidentModuleListener mute(socket, [&seen](const dev::KeyboardRegisters&) { ++seen; return -1; });
    EXPECT_EQ(run_control("tsrctl", socket).exit_code, 0);
    EXPECT_EQ(seen, 1) << "only the presence check was sent";
}

TEST(ResidentControl, AModuleThatStopsAnsweringAfterPresenceIsARefusal) {
    TempDir dir;
    const std::string socket = dir.path() + "/tsr.sock";
    dev::ResidentModuleListener half(socket, [](const dev::KeyboardRegisters& r) {
        return r.cx == kResidentCommand ? -1 : static_cast<int>(kResidentPresent);
    });
    ::setenv(dev::kResidentSocketVariable, socket.c_str(), 1);
    // Called in this process instead of through run_control, hence the variable set by setenv and
    // removed at the end.
    EXPECT_TRUE(resident_module_present(kTsrctlSignature));
    EXPECT_EQ(signal_resident_module(kTsrctlSignature, 0x1234), kResidentRefused);
    ::unsetenv(dev::kResidentSocketVariable);
}

}  // namespace

// The first failure of a run, kept for its exit code, and the messages
// that say why a list did not run.
#include "tasks/records/run_exit.h"

#include <cstdio>

#include "lib/dates/date_messages.h"
#include "platform/console/console.h"
#include "platform/keyboard/keyboard.h"

namespace {

int g_failure = kExitNormal;

}  // namespace

void note_run_failure(int exit_code) {
    if (g_failure == kExitNormal) g_failure = exit_code;
}

int run_exit_code() { return g_failure; }

void tell_run(const char* text) {
    // Unattended, the message box itself writes what it shows to standard error.
    if (!keyboard_unattended()) tell_on_stderr(text);
    report_text(text);
}

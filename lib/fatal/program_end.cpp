// The program's end as the library reaches it: the function the program
// gave at start.
#include "lib/fatal/program_end.h"

#include <cstdlib>

namespace {

ProgramEnd g_end = nullptr;

}  // namespace

void set_program_end(ProgramEnd end) { g_end = end; }

void end_program(int exit_code) {
    if (g_end != nullptr) g_end(exit_code);
    // An end that came back, or none at all.
    std::abort();
}

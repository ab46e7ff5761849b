// layoutprint's entry: no arguments.
#include <cstdlib>

#include "utils/layoutprint/layoutprint_program.h"

namespace {

// The fatal report and a confirmed break end the process here.
[[noreturn]] void end_process(int exit_code) { std::exit(exit_code); }

}  // namespace

int main() { return layoutprint_main(ProgramStart{.end = end_process}); }

// convclear's entry: no arguments.
#include <cstdlib>

#include "utils/convclear/conversion_clearing.h"

namespace {

// The fatal report and a confirmed break end the process here.
[[noreturn]] void end_process(int exit_code) { std::exit(exit_code); }

}  // namespace

int main() { return convclear_main(ProgramStart{.allocate = nullptr, .end = end_process}); }

// rekey's entry: the comm file's path is the only argument.
#include <cstdlib>

#include "utils/rekey/rekey_program.h"

namespace {

// The fatal report and a confirmed break end the process here.
[[noreturn]] void end_process(int exit_code) { std::exit(exit_code); }

}  // namespace

int main(int argc, char** argv) { return rekey_main(argc, argv, ProgramStart{.end = end_process}); }

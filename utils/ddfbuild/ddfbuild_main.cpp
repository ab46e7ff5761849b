// ddfbuild's entry: no arguments; works in the current directory.
#include <cstdlib>

#include "utils/ddfbuild/dictionary_builder.h"

namespace {

// The fatal report and a confirmed break end the process here.
[[noreturn]] void end_process(int exit_code) { std::exit(exit_code); }

}  // namespace

int main() { return ddfbuild_main(ProgramStart{.allocate = nullptr, .end = end_process}); }

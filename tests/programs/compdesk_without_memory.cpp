// compdesk as it starts where no memory is left for its form block: the
// shipped start-up with an allocator that fails, so that the end-to-end
// tests see exit code 5 with nothing else done.
#include "desk/runner/compdesk.h"

namespace {

unsigned char* no_memory() { return nullptr; }

}  // namespace

int main(int argc, char** argv) {
    return compdesk_main(argc, argv, DeskProgram{.start = ProgramStart{.allocate = no_memory}});
}

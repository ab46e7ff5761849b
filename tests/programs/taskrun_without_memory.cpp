// taskrun as it starts where no memory is left for its form block: the
// start-up of the shipped program with an allocator that fails, so that
// the end-to-end tests see exit code 1 with nothing else done.
#include "tasks/taskrun.h"

namespace {

unsigned char* no_memory() { return nullptr; }

}  // namespace

int main(int argc, char** argv) {
    return taskrun_main(argc, argv, TaskrunStepTables{}, ProgramStart{.allocate = no_memory});
}

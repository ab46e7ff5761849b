// taskrun's process entry: hands the command line to the start-up.
#include "tasks/taskrun.h"

int main(int argc, char** argv) { return taskrun_main(argc, argv); }

// rekey's entry: the comm file's path is the only argument.
#include "utils/rekey/rekey_program.h"

int main(int argc, char** argv) { return rekey_main(argc, argv); }

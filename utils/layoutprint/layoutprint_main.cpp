// layoutprint's entry: no arguments.
#include "utils/layoutprint/layoutprint_program.h"

int main() { return layoutprint_main(); }

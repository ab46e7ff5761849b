// ddfbuild's entry: no arguments; works in the current directory.
#include "utils/ddfbuild/dictionary_builder.h"

int main() { return ddfbuild_main(); }

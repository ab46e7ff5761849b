// convclear's entry: no arguments.
#include "utils/convclear/conversion_clearing.h"

int main() { return convclear_main(); }

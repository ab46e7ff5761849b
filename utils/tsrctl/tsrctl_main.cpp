// tsrctl's entry (tsrctl2 is this file built with its own signature word,
// TSRCTL_SIGNATURE): no arguments, no screen; the result is the exit code.
#include "utils/tsrctl/resident_control.h"

#ifndef TSRCTL_SIGNATURE
#define TSRCTL_SIGNATURE kTsrctlSignature
#endif

int main() { return resident_control_main(TSRCTL_SIGNATURE); }

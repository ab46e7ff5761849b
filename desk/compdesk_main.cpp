// compdesk's process entry: hands the arguments to the start-up.
#include "desk/runner/compdesk.h"

int main(int argc, char** argv) { return compdesk_main(argc, argv); }

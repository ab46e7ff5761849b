// modemdemo's entry: no arguments, no files; the exit code carries no
// meaning beyond 0 for a call played to its end.
#include "platform/console/console.h"
#include "utils/modemdemo/modem_call.h"

int main() {
    console_start();
    modemdemo_main();
    return 0;
}

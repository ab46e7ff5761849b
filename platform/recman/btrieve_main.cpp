// The record manager's loader. The engine lives in every program, so loading
// it means checking that it answers; the command runner reloads its own
// engine when this exits 0.
#include <cstdio>

#include "platform/recman/recman.h"

int main() {
    const recman::InterruptVector v = recman::interrupt_vector();
    if (v.offset != kRecordManagerVectorOffset) {
        std::fputs("record manager cannot be loaded\n", stderr);
        return 1;
    }
    return 0;
}

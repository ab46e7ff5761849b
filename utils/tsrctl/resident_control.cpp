// tsrctl's two requests. The "program segment prefix" a DOS program sends
// stands here for the process: the low word of its process id.
#include "utils/tsrctl/resident_control.h"

#include <unistd.h>

#include "platform/devices/keyboard_interrupt.h"

bool resident_module_present(uint16_t signature) {
    dev::KeyboardRegisters regs;
    regs.ax = signature;
    dev::raise_keyboard_interrupt(regs);
    return regs.ax == kResidentPresent;
}

int signal_resident_module(uint16_t signature, uint16_t segment) {
    dev::KeyboardRegisters regs;
    regs.ax = signature;
    regs.bx = segment;
    regs.cx = kResidentCommand;
    dev::raise_keyboard_interrupt(regs);
    return regs.ax == 0 ? 0 : kResidentRefused;
}

int resident_control_main(uint16_t signature) {
    if (!resident_module_present(signature)) return 0;
    return signal_resident_module(signature, static_cast<uint16_t>(::getpid()));
}

// The request tsrctl and tsrctl2 send an outside resident module through
// the keyboard interrupt: the presence check, then the command with the
// program's own segment. The signature word is the one difference.
#pragma once

#include <cstdint>

constexpr uint16_t kTsrctlSignature = 0x1EC0;
constexpr uint16_t kTsrctl2Signature = 0x2051;
constexpr uint16_t kResidentPresent = 0x5345;
constexpr uint16_t kResidentCommand = 0x00CC;
constexpr int kResidentRefused = 0xFE;

// True when the module answers the signature with 5345h.
bool resident_module_present(uint16_t signature);
// The command with `segment` in BX: 0 when the module answers AX = 0,
// else kResidentRefused.
int signal_resident_module(uint16_t signature, uint16_t segment);
// The whole program: 0 when absent or accepted, kResidentRefused refused.
int resident_control_main(uint16_t signature);

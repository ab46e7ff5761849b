// The one key table: the 16-bit BIOS key codes (character in the low byte,
// or scan code times 256), the names key scripts use for them, and the
// terminal escape-sequence numbers the terminal front end decodes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keys {
constexpr uint16_t kBackspace = 8;
constexpr uint16_t kTab = 9;
constexpr uint16_t kEnter = 13;
constexpr uint16_t kEsc = 27;
constexpr uint16_t kCtrlC = 3;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF2 = 0x3C00;
constexpr uint16_t kF3 = 0x3D00;
constexpr uint16_t kF4 = 0x3E00;
constexpr uint16_t kF5 = 0x3F00;
constexpr uint16_t kF6 = 0x4000;
constexpr uint16_t kF7 = 0x4100;
constexpr uint16_t kF8 = 0x4200;
constexpr uint16_t kF9 = 0x4300;
constexpr uint16_t kF10 = 0x4400;
constexpr uint16_t kShiftF1 = 0x5400;
constexpr uint16_t kShiftF10 = 0x5D00;
constexpr uint16_t kAltS = 0x1F00;
constexpr uint16_t kAltJ = 0x2400;
constexpr uint16_t kAltT = 0x1400;
constexpr uint16_t kAltL = 0x2600;
constexpr uint16_t kAltC = 0x2E00;
constexpr uint16_t kAltV = 0x2F00;
constexpr uint16_t kAltF2 = 0x6900;
constexpr uint16_t kAltF5 = 0x6C00;
constexpr uint16_t kAltF7 = 0x6E00;
constexpr uint16_t kCtrlF7 = 0x6400;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;
constexpr uint16_t kCtrlEnd = 0x7500;
constexpr uint16_t kCtrlHome = 0x7700;
}  // namespace keys

// Modifier bits as terminals report them (xterm's parameter minus 1).
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;

// The code of a key name ("Enter", "F7", "Alt-V", "Shift-F1", "Ctrl-End",
// "PgDn", "Ctrl-A" ...), compared without regard to case.
bool key_code_from_name(std::string_view name, uint16_t* code);
// A key's name, the character itself for a printable character, or
// "0x%04X" for a code the table does not name.
std::string key_name(uint16_t code);

// Terminal decoding: the code of an extended key given as the final
// character of a CSI/SS3 sequence ('A' up, 'P' F1 ...) or as the number of
// a "CSI n ~" sequence, with modifier bits; 0 when there is none.
uint16_t key_for_final(char final_char, int modifiers);
uint16_t key_for_tilde(int number, int modifiers);
// The Alt code of a letter or digit typed with Alt (ESC prefix), or 0.
uint16_t alt_key_for_char(char c);

// Reading KV3.MAC. One pass over the characters with a bounded name buffer
// and a bounded work buffer: a name that grows past 20 characters is typed
// as keys, and a definition that does not fit the work buffer (or the
// table) is dropped like one that holds an unrecognised name.
#include "desk/macro_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/keyboard/keyboard_input.h"
#include "lib/dos/path_building.h"
#include "lib/settings/run_settings.h"
#include "lib/screen/screen_output.h"
#include "platform/console/console.h"
#include "platform/dos/plain_file.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kBuiltinEntries = 3;
constexpr int kFileEntries = kMacroEntries - kBuiltinEntries;
constexpr long kLongestWait = 0xFFFF - 256;

struct NamedCode {
    const char* name;
    uint16_t code;
};

// Whole words tried right after WAIT.
constexpr NamedCode kFirstWords[] = {
    {"DATE", kMacroDate},     {"TIME", kMacroTime},       {"REP", kMacroRep},
    {"BEGDEF", kMacroBeginDefinition}, {"ENDDEF", kMacroEndDefinition}, {"TITLE", kMacroTitle},
    {"VFLD", kMacroVfld},     {"CHAR", kMacroChar},
    {"F11", 0x8500},          {"F12", 0x8600},
    {"SHFTF11", 0x8700},      {"SHFTF12", 0x8800},
    {"CTRLF11", 0x8900},      {"CTRLF12", 0x8A00},
    {"ALTF11", 0x8B00},       {"ALTF12", 0x8C00},
};

// Alt and a letter: the letter's scan code times 100h, A to Z.
constexpr uint16_t kAltLetters[26] = {
    0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200, 0x2300, 0x1700, 0x2400, 0x2500, 0x2600, 0x3200,
    0x3100, 0x1800, 0x1900, 0x1000, 0x1300, 0x1F00, 0x1400, 0x1600, 0x2F00, 0x1100, 0x2D00, 0x1500, 0x2C00,
};

// Noted first; a numbered function key or a cursor key below wins over them.
constexpr NamedCode kEditingWords[] = {
    {"DEL", 0x5300},      {"CTRLLFT", 0x7300},  {"CTRLPRT", 0x7200}, {"CTRLPGUP", 0x8400},
    {"CTRLRGT", 0x7400},  {"CTRLPGDN", 0x7600}, {"CTRLHOME", 0x7700}, {"CTRLEND", 0x7500},
    {"SHFTTAB", 0x0F00},  {"ALTMIN", 0x8200},   {"ALTEQUAL", 0x8300},
    {"TAB", 9},           {"BKS", 8},           {"ESC", 27},
};

struct NumberedKey {
    const char* prefix;
    int base;             // code = (n + base) * 100h
};
constexpr NumberedKey kNumberedKeys[] = {{"ALTF", 0x67}, {"SHFTF", 0x53}, {"CTRLF", 0x5D}};

constexpr NamedCode kCursorWords[] = {
    {"HOME", 0x4700}, {"LFT", 0x4B00}, {"END", 0x4F00}, {"UP", 0x4800}, {"DN", 0x5000},
    {"PGUP", 0x4900}, {"RGT", 0x4D00}, {"PGDN", 0x5100}, {"INS", 0x5200},
};

template <size_t N>
uint16_t word_code(const NamedCode (&table)[N], const char* name) {
    for (const NamedCode& w : table)
        if (std::strcmp(w.name, name) == 0) return w.code;
    return 0;
}

uint16_t scan_code(int n) { return static_cast<uint16_t>((n & 0xFF) << 8); }

// The decimal number at the start of text, as the C library reads it
// (no digits: 0), kept within what fits an operand word.
long leading_number(const char* text) {
    long n = std::strtol(text, nullptr, 10);
    return n < 0 ? 0 : n > kLongestWait ? kLongestWait : n;
}

// prefix followed by at least one digit; *n gets the number.
bool numbered(const char* name, const char* prefix, int* n) {
    const size_t p = std::strlen(prefix);
    if (std::strncmp(name, prefix, p) != 0 || !std::isdigit(static_cast<unsigned char>(name[p]))) return false;
    *n = static_cast<int>(std::strtol(name + p, nullptr, 10) & 0xFF);
    return true;
}

// ---- the loader -------------------------------------------------------

struct Loader {
    std::unique_ptr<uint16_t[]> work;
    size_t at = 0;              // write position
    bool good = true;
    bool title = false;
    bool vfld_first = true;
    bool name_open = false;
    char name[kMacroNameMax + 1] = {};
    int name_length = 0;
    int entries = 0;

    void reset() {
        std::memset(work.get(), 0, kMacroWorkCodes * sizeof(uint16_t));
        at = 0;
        good = true;
        vfld_first = true;
    }
    // One code; the last place stays for the terminator. A definition
    // that does not fit is dropped.
    void store(uint16_t code) {
        if (at + 1 >= kMacroWorkCodes) {
            good = false;
            return;
        }
        work[at++] = code;
    }
    void end_definition() {
        const uint16_t trigger = work[0];
        if (good && at > 0 && trigger != keys::kCtrlEnd && trigger != keys::kCtrlHome && trigger != keys::kEnter &&
            entries < kFileEntries) {
            work[at] = 0;
            if (add_macro_entry(trigger, work.get() + 1) == 0) ++entries;
        }
        reset();
    }
    void close_name() {
        name_open = false;
        name[name_length] = '\0';
        const uint16_t code = parse_macro_key_name(name);
        switch (code) {
            case 0: good = false; return;
            case kMacroWait: {
                uint16_t operand = 0;
                std::memcpy(&operand, name, sizeof operand);
                store(kMacroWait);
                store(operand);
                return;
            }
            case kMacroBeginDefinition: reset(); return;
            case kMacroEndDefinition: end_definition(); return;
            case kMacroTitle: title = !title; return;
            case kMacroVfld:
                store(vfld_first ? kMacroVfld : kMacroVfldEnd);
                vfld_first = !vfld_first;
                return;
            default: store(code); return;
        }
    }
    void take(unsigned char c) {
        if (c == '\n') return;
        if (c == '<') {
            name_open = true;
            name_length = 0;
            std::memset(name, 0, sizeof name);
            return;
        }
        if (name_open) {
            if (c == '>') {
                close_name();
            } else if (name_length == kMacroNameMax) {
                // Too long for a name: its characters are keys, this one is lost.
                for (int i = 0; i < name_length; ++i) store(static_cast<unsigned char>(name[i]));
                name_open = false;
            } else {
                name[name_length++] = static_cast<char>(c);
            }
            return;
        }
        if (!title) store(c);
    }
};

// A macro file that is there but not read: said on the message row and on
// standard error; the desk goes on without macros.
void tell_macro_file_refused(const std::string& path, dos::TextFileRead why) {
    std::string text = path + ": ";
    switch (why) {
        case dos::TextFileRead::kNotAFile: text += "not a plain file"; break;
        case dos::TextFileRead::kTooLarge:
            text += "larger than " + std::to_string(kMacroFileMaxBytes / 1024) + " KB";
            break;
        default: text += std::strerror(errno); break;
    }
    text += ": no keystroke macros are loaded";
    write_text_at(22, 2, run_settings().error_colour, text.c_str(), 0);
    tell_on_stderr(text.c_str());
}

}  // namespace

uint16_t parse_macro_key_name(char* name) {
    if (name[0] != '\0' && name[1] == '\0') return static_cast<unsigned char>(name[0]);
    const size_t length = strnlen(name, kMacroNameMax);
    name[length] = '\0';
    for (size_t i = 0; i < length; ++i) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));

    if (std::strncmp(name, "WAIT ", 5) == 0) {
        const auto operand = static_cast<uint16_t>(leading_number(name + 5) + 256);
        std::memcpy(name, &operand, sizeof operand);
        return kMacroWait;
    }
    if (uint16_t code = word_code(kFirstWords, name)) return code;
    if (name[0] == 'F') return scan_code(static_cast<int>(std::strtol(name + 1, nullptr, 10)) + 0x3A);
    if (std::strcmp(name, "ENTER") == 0) return keys::kEnter;
    if (std::strcmp(name, "ALT0") == 0) return 0x8100;
    if (length == 4 && std::strncmp(name, "ALT", 3) == 0) {
        const char c = name[3];
        if (c >= 'A' && c <= 'Z') return kAltLetters[c - 'A'];
        if (c >= '1' && c <= '9') return scan_code(0x78 + (c - '1'));
    }
    if (length == 5 && std::strncmp(name, "CTRL", 4) == 0)
        return static_cast<uint16_t>(static_cast<unsigned char>(name[4]) - 64);
    const uint16_t noted = word_code(kEditingWords, name);
    for (const NumberedKey& k : kNumberedKeys) {
        int n = 0;
        if (numbered(name, k.prefix, &n)) return scan_code(n + k.base);
    }
    if (uint16_t code = word_code(kCursorWords, name)) return code;
    return noted;
}

void load_macro_text(const char* text, size_t length) {
    free_macro_entries();
    Loader loader;
    loader.work.reset(new (std::nothrow) uint16_t[kMacroWorkCodes]());
    if (!loader.work) return;
    for (size_t i = 0; i < length; ++i) loader.take(static_cast<unsigned char>(text[i]));
    // What follows the last ENDDEF is dropped with the work buffer.
    add_builtin_macro_entries();
}

void load_macro_file(const char* file_name) {
    free_macro_entries();
    std::string text;
    std::string path = join_path(run_settings().data_dir, file_name);
    dos::TextFileRead read = dos::read_text_file(path, &text, kMacroFileMaxBytes);
    if (read == dos::TextFileRead::kMissing) {
        path = file_name;
        read = dos::read_text_file(path, &text, kMacroFileMaxBytes);
    }
    if (read == dos::TextFileRead::kRead) {
        load_macro_text(text.data(), text.size());
        return;
    }
    if (read == dos::TextFileRead::kMissing) return;   // a desk without macros
    tell_macro_file_refused(path, read);
}

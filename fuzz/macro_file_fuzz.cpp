// libFuzzer target for the keystroke-macro file: any text read as KV3.MAC
// (names of any length, unclosed definitions, long ones) and any name
// given to the key-name parser; the table must stay within its 50 entries
// and every sequence end with its zero code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "desk/macro_file.h"
#include "lib/keyboard/keyboard_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load_macro_text(reinterpret_cast<const char*>(data), size);
    int entries = 0;
    for (const MacroEntry& e : macro_table().entries) {
        if (e.trigger_key == 0) break;
        ++entries;
        if (e.sequence == nullptr) std::abort();
        size_t n = 0;
        while (e.sequence[n] != 0) ++n;   // an unterminated sequence runs off its block here
    }
    if (entries > kMacroEntries) std::abort();
    char name[kMacroNameMax + 1] = {};
    std::memcpy(name, data, size < kMacroNameMax ? size : kMacroNameMax);
    parse_macro_key_name(name);
    clear_macro_table();
    return 0;
}

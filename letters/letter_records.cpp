// Reading letter headers, letter pages and the fax settings under their keys.
#include "letters/letter_records.h"

#include <cstdio>
#include <cstring>

#include "lib/records/record_io.h"

// Builds the keys of letters and their pages and reads those records and the fax settings, handing
// the file layer's status back to the caller.
KeyText letter_key(std::string_view code) { return definition_key(static_cast<char>(DefinitionKind::Letter), code); }

KeyText letter_page_key(const char* letter_key7, int page) {
    char number[4];
    // Two digits keep the key at its stored length: page 7 gives "07".
    std::snprintf(number, sizeof number, "%02d", page % 100);
    return KeyText().add(letter_key7, kLetterKeyLength).add(number);
}

int16_t read_letter_definition(int handle, std::string_view code, LetterDefinition& letter) {
    return read_stored(handle, letter_key(code), &letter, sizeof letter, true);
}

int16_t read_letter_page(int handle, const char* letter_key7, int n, LetterPage& page) {
    std::memset(&page, 0, sizeof page);
    // Checked before the key is built, where page 101 would wrap to "01" and fetch page 1. The
    // caller gets a cleared page either way.
    if (n < 1 || n > kLastLetterPage) return 4;
    return read_stored(handle, letter_page_key(letter_key7, n), &page, sizeof page);
}

int16_t read_fax_settings(int handle, FaxSettings& settings) {
    std::memset(&settings, 0, sizeof settings);
    return read_stored(handle, KeyText(kFaxSettingsKey), &settings, sizeof settings, true);
}

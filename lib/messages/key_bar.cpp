// The function-key bar on rows 22 and 23: the current form's ten labels,
// composed in a copy of the two rows and written back in one piece. The
// form itself belongs to the form engine, which hands the bar its labels
// through the source installed here. A label is drawn in 11 of its 12
// columns, so that a blank always parts it from the next key.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/video/text_screen.h"

namespace {

constexpr int kKeys = 10;
constexpr int kLabelWidth = 12;
constexpr int kBarRow = 22;

KeyBarForm no_form() { return KeyBarForm{}; }

KeyBarSource g_source = no_form;

void put_text(uint16_t* row_cells, int column, const char* text, uint8_t attribute) {
    for (; *text && column < kScreenColumns; ++text, ++column)
        row_cells[column] = static_cast<uint16_t>((attribute << 8) | static_cast<unsigned char>(*text));
}

bool vowel(char c) { return std::strchr("aeiouAEIOU", c) != nullptr && c != '\0'; }

}  // namespace

void shown_key_label(const char* label, char out[kKeyLabelShown + 1]) {
    size_t n = strnlen(label, kLabelWidth);
    while (n > 0 && label[n - 1] == ' ') --n;
    std::memset(out, ' ', kKeyLabelShown);
    out[kKeyLabelShown] = '\0';
    char text[kLabelWidth + 1] = {};
    std::memcpy(text, label, n);
    if (n > static_cast<size_t>(kKeyLabelShown)) {
        // One character goes: an apostrophe ("Todays Date"), else the last
        // vowel inside the longest word, the later of two alike ("Find
        // Compny", "Delte Field"), else the last character.
        size_t cut = n - 1;
        if (const char* apostrophe = std::strrchr(text, '\'')) {
            cut = static_cast<size_t>(apostrophe - text);
        } else {
            size_t from = 0, longest = 0, longest_at = 0;
            for (size_t i = 0; i <= n; ++i) {
                if (i < n && text[i] != ' ') continue;
                if (i - from >= longest) {
                    longest = i - from;
                    longest_at = from;
                }
                from = i + 1;
            }
            for (size_t i = longest_at + longest - 1; i > longest_at + 1 && longest >= 3;) {
                if (vowel(text[--i])) {
                    cut = i;
                    break;
                }
            }
        }
        std::memmove(text + cut, text + cut + 1, n - cut);
        --n;
    }
    std::memcpy(out, text, std::min<size_t>(n, kKeyLabelShown));
}

void set_key_bar_source(KeyBarSource source) { g_source = source ? source : no_form; }

KeyBarForm current_key_bar_form() { return g_source(); }

void draw_key_bar() {
    const KeyBarForm form = current_key_bar_form();
    uint16_t* cells = display_cells();
    if (!form.held || form.labels == nullptr || cells == nullptr) {
        clear_area(kBarRow, 1, kBarRow + 1, 78);
        return;
    }
    const RunSettings& rs = run_settings();
    // cell_attribute keeps the low three bits of the background: nothing blinks.
    const uint8_t frame = cell_attribute(rs.background_colour, rs.frame_colour, false);
    const uint8_t data = cell_attribute(rs.background_colour, rs.data_colour, false);
    uint16_t rows[2 * kScreenColumns];
    std::memcpy(rows, cells + kBarRow * kScreenColumns, sizeof rows);
    for (int i = 0; i < kKeys; ++i) {
        uint16_t* row_cells = rows + (i / 5) * kScreenColumns;
        const int column = 2 + 15 * (i % 5);
        char name[16];
        std::snprintf(name, sizeof name, "F%d", i + 1);
        put_text(row_cells, column, name, frame);
        char label[kKeyLabelShown + 1];
        shown_key_label(form.labels + i * kLabelWidth, label);
        char shown[kLabelWidth + 2];
        std::snprintf(shown, sizeof shown, " %-12.12s", label);
        put_text(row_cells, column + static_cast<int>(std::strlen(name)), shown, i == form.active_key ? data : frame);
    }
    std::memcpy(cells + kBarRow * kScreenColumns, rows, sizeof rows);
    mark_screen_changed();
}

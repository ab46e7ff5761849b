// The capture's SGR sequences replayed cell by cell up to the text wanted.
#include "tests/support/pane_colours.h"

#include <cstdlib>

// Rows count from 0. A capture with too few rows gives an empty string, and a last row without a
// line end is taken up to the end of the capture.
std::string pane_row(const std::string& capture, int row) {
    size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) {
        at = capture.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    return capture.substr(at, capture.find('\n', at) - at);
}

PaneColours colours_of(const std::string& capture, int wanted_row, const std::string& text) {
    // The terminal's colour numbers in PC order: black, blue, green, cyan, red, magenta, brown, grey.
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // -1 stands for the terminal's default colour, which is also what code 0 goes back to.
    int fg = -1, bg = -1;
    bool bold = false, bright = false;
    bool found = false;
    int row = 0;
    std::string plain;   // the wanted row's text so far, without the sequences
    for (size_t i = 0; i < capture.size() && !found;) {
        if (capture[i] == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            const size_t end = capture.find('m', i);
            // A sequence cut off at the end of the capture ends the search as not found.
            if (end == std::string::npos) break;
            std::string codes = capture.substr(i + 2, end - i - 2);
            size_t at = 0;
            // Codes are taken one by one: "1;33;44" gives bold, foreground 6 and background 1, and
            // bold lifts the foreground to 14. An empty sequence still runs the loop once, and
            // atoi reads it as 0, the reset.
            while (at <= codes.size()) {
                const size_t semi = codes.find(';', at);
                const int code = std::atoi(codes.substr(at, semi - at).c_str());
                if (code == 0) bold = false, fg = bg = -1;
                else if (code == 1) bold = true;
                else if (code >= 30 && code <= 37) fg = kPc[code - 30], bright = false;
                else if (code >= 90 && code <= 97) fg = kPc[code - 90], bright = true;
                else if (code >= 40 && code <= 47) bg = kPc[code - 40];
                if (semi == std::string::npos) break;
                at = semi + 1;
            }
            i = end + 1;
            continue;
        }
        const char c = capture[i++];
        if (c == '\n') {
            ++row;
            continue;
        }
        // Text of other rows is dropped only here, after the sequences were handled, because
        // colours set on an earlier row carry on into the wanted one.
        if (row != wanted_row) continue;
        plain += c;
        // Compares the end of the row's text after each character, so the first match wins and the
        // colours are those of its last character.
        found = plain.size() >= text.size() && plain.compare(plain.size() - text.size(), text.size(), text) == 0;
    }
    if (!found) return PaneColours{};
    return PaneColours{fg < 0 ? -1 : fg + ((bold || bright) ? 8 : 0), bg};
}

// In-process views of the text screen for unit tests: a row's characters
// as CP437 bytes, and single cells' characters and attributes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video/text_screen.h"

inline std::string screen_text(int row, int column = 0, int count = kScreenColumns) {
    std::string s;
    const uint16_t* cells = screen_cells();
    for (int c = column; c < column + count && c < kScreenColumns; ++c)
        s += static_cast<char>(cells[row * kScreenColumns + c] & 0xFF);
    return s;
}

inline unsigned char screen_char(int row, int column) {
    return static_cast<unsigned char>(screen_cells()[row * kScreenColumns + column] & 0xFF);
}

inline uint8_t screen_attr(int row, int column) {
    return static_cast<uint8_t>(screen_cells()[row * kScreenColumns + column] >> 8);
}

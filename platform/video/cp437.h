// Code page 437, the character set of the screen and of stored text:
// each byte's Unicode character, UTF-8 both ways, and the line-drawing
// class used on terminals without UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a CP437 byte (0 is shown as a blank).
char32_t cp437_to_unicode(uint8_t byte);
// The CP437 byte of a code point; -1 when the code page has none.
int unicode_to_cp437(char32_t code_point);

void append_utf8(std::string& out, char32_t code_point);
// A CP437 text as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);
// UTF-8 to CP437; characters the code page lacks become '?'. Malformed
// bytes are taken one by one as CP437.
std::string utf8_to_cp437(std::string_view text);
// Decodes one UTF-8 character from the front of text; returns its length
// (0 when text is empty or the lead byte is malformed).
int decode_utf8(std::string_view text, char32_t* code_point);

// The VT100 alternate-character-set letter for a line, block or arrow
// character ('q' horizontal, 'x' vertical, 'l' 'k' 'm' 'j' corners, 't' 'u'
// 'w' 'v' tees, 'n' cross, 'a' shade, '0' block ...), or 0 for others.
char cp437_line_class(uint8_t byte);

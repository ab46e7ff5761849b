// The code files a report reads descriptions and rep columns from (P3.DAT
// of the data directory, CODES.SYS, P5.DAT of the definitions directory):
// opened read-only when first needed, kept for the run, closed at its end
// when the run opened them.
#pragma once

#include <vector>

struct CodeFile {
    int handle = 0;
    bool owned = false;
    bool tried = false;
};
struct CodeFiles {
    CodeFile p3;          // P3.DAT of the data directory
    CodeFile codes;       // CODES.SYS
    CodeFile p5;          // P5.DAT of the definitions directory
    std::vector<unsigned char> buffer;
};

// Closes the code files the run opened.
void close_code_files(CodeFiles& files);
// The handle of a code file, opening it read-only on first use (0 when it
// does not open): P3.DAT of the data directory, CODES.SYS, P5.DAT of the
// definitions directory.
int code_file_p3(CodeFiles& files);
int code_file_codes(CodeFiles& files);
int code_file_p5(CodeFiles& files);

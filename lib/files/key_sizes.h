// The sizes of keys and paths as the file layer passes them: a leaf that
// record layouts and key builders include without the file layer itself.
#pragma once

constexpr int kKeyBufferSize = 100;   // a key buffer, and the longest key text
constexpr int kPathSize = 67;         // a path as opened, without its terminator

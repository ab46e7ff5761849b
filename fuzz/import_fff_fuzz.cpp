// libFuzzer target for the import's DOS text reader and the fixed-field
// values: any bytes read as a file line by line (CR LF one line end,
// Ctrl-Z the end, lines over 3070 characters told). Lines never hold a
// line feed or pass the limit, the raw bytes add up to what was read, and
// a value cut from a line keeps to its width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/plain_file.h"
#include "transfer/import_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool created = false;
    std::string reason;
    const int fd = dos::open_block_file("IMPFUZZ.TXT", &created, &reason);
    if (fd < 0) return 0;
    dos::truncate_block_file(fd, 0);
    if (size != 0) dos::write_block(fd, 0, data, size, false);
    ImportTextReader in;
    in.adopt(fd);
    std::string line, raw;
    size_t consumed = 0;
    for (;;) {
        const LineRead r = in.next_line(&line, &raw, kFixedLineLimit);
        if (r == LineRead::kEnd) break;
        consumed += raw.size();
        if (line.find('\n') != std::string::npos || std::memchr(raw.data(), 0x1A, raw.size()) != nullptr)
            std::abort();
        if (r == LineRead::kLine && line.size() > kFixedLineLimit) std::abort();
        if (static_cast<int64_t>(consumed) != in.position()) std::abort();
        for (size_t start : {size_t{1}, size_t{9}, size_t{40}})
            if (fixed_value(line, start, 16).size() > 16) std::abort();
    }
    const void* ctrl_z = size != 0 ? std::memchr(data, 0x1A, size) : nullptr;
    const size_t text = ctrl_z != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(ctrl_z) - data) : size;
    if (consumed != text) std::abort();
    return 0;
}

// libFuzzer target for the letter viewer's document reader: any bytes as a
// word processor's document, recognised by their header and also read by
// each format's rules from any start and limit the first bytes choose.
// Every event but the last must take at least one byte, so a document
// never reads past itself or runs on without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desk/letters/letter_document_reader.h"

namespace {

void read_all(const std::string& document, const DocumentFormat& format) {
    DocumentReader reader(document, format);
    size_t events = 0;
    char c = 0;
    while (reader.next(&c) != DocumentEvent::kLetterEnd)
        if (++events > document.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document(reinterpret_cast<const char*>(data), size);
    DocumentFormat format;
    if (recognise_document(document, &format)) read_all(document, format);
    for (const char kind : {'1', '3', '4', '5'}) {
        const int64_t start = size > 0 ? data[0] : 0;
        const int64_t limit = size > 1 ? static_cast<int64_t>(data[1]) * 64 - 100 : 0;
        read_all(document, DocumentFormat{kind, start, limit});
    }
    return 0;
}

// libFuzzer target for the comma-delimited import reader: any line split
// into its tag and fields under each limit; every field must keep to its
// limit, a line to 199 fields, and fields written back quoted (quotes
// doubled) must read back the same. The date rules take any field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/import_lines.h"

namespace {

std::string quoted(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) line += ',';
        line += '"';
        for (char c : fields[i]) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line;
}

bool plain(const std::string& s) {
    for (unsigned char c : s)
        if (c < ' ') return false;
    return s.empty() || (s.front() != ' ' && s.back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::string tag;
    std::string_view rest;
    if (split_delimited_tag(line, &tag, &rest) && tag.size() > kTagLimit) std::abort();
    for (size_t limit : {kRecordFieldLimit, kDescriptionFieldLimit, kCommentFieldLimit}) {
        std::vector<std::string> fields;
        const FieldsRead r = split_delimited_fields(line, limit, &fields);
        if (fields.size() > kMaxLineFields) std::abort();
        for (const std::string& f : fields) {
            if (f.size() > limit) std::abort();
            normalize_import_date(f);
            update_path_date(f, false);
            activity_line_date(f);
        }
        if (r != FieldsRead::kWhole) continue;
        bool all_plain = true;
        for (const std::string& f : fields) all_plain = all_plain && plain(f);
        if (!all_plain || fields.empty()) continue;
        std::vector<std::string> again;
        if (split_delimited_fields(quoted(fields), limit, &again) != FieldsRead::kWhole || again != fields)
            std::abort();
    }
    return 0;
}

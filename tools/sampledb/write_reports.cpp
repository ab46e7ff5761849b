// The "reports" section: report headers ("R" + code in P5.DAT, or CP5.DAT
// with company: true) with their calculated fields, and their layouts
// ("R" + code + "01" in P6.DAT or CP6.DAT), one zero-ended line each.
//
//   reports:
//     - code: STATES              # 6 characters at most
//       company: false            # true: CP5.DAT and CP6.DAT
//       database: DEMO            # default: the first database
//       title: "Contacts by state"
//       form: PLAIN               # the PARM.SYS page form
//       printer_strings: true     # control strings 24 and 25 around the report
//       keep_field_37: true       # the address block keeps [37]
//       calculated:               # T1 to T9
//         - {slot: 1, kind: "$", width: 10, decimals: 2, formula: "[57] * 2"}
//       layout: |                 # the layout text, a line a line
//         [HEADER]
//         Contacts by state                 [2]
//         [CONTACT]
//         [35] [33]
//         [END]
//       criteria: {order: D, device: F, printer: TEXT, file: OUT.TXT, copies: 1,
//                  formula: "A", conditions: [...]}   # the desk's run-time criteria ("02")
//
// Texts are UTF-8 and stored as code page 437.
#include <cstring>
#include <string>
#include <vector>

#include "desk/reports/report_criteria.h"
#include "platform/video/cp437.h"
#include "reports/report_records.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

std::string report_key(const std::string& code) {
    std::string k = "R" + code.substr(0, 6);
    k.resize(7, ' ');
    return k;
}

bool write_calculated(const YAML::Node& list, ReportDefinition& header, BuildContext& ctx) {
    for (const YAML::Node& c : list) {
        const long slot = number(c, "slot", 0);
        if (slot < 1 || slot > kCalcFields) {
            ctx.fail("reports: a calculated field's slot is 1 to 9");
            return false;
        }
        CalcField& f = header.calc[slot - 1];
        f.kind = text(c, "kind", "N")[0];
        f.width = static_cast<uint16_t>(number(c, "width", 10));
        f.decimals = static_cast<uint16_t>(number(c, "decimals", 0));
        put_text(f.formula, sizeof f.formula, utf8_to_cp437(text(c, "formula")));
    }
    return true;
}

// The layout's lines, each ended by a zero byte, after the 12-byte head.
bool layout_bytes(const std::string& utf8, std::string* lines, BuildContext& ctx) {
    std::string text = utf8;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines->clear();
    size_t from = 0;
    for (;;) {
        // Line by line: code page 437 has glyphs for the control characters.
        const size_t end = text.find('\n', from);
        *lines += utf8_to_cp437(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        *lines += '\0';
        if (end == std::string::npos) break;
        from = end + 1;
    }
    if (kLayoutTextOffset + lines->size() > kLayoutBufferSize) {
        ctx.fail("reports: a layout holds at most " + std::to_string(kLayoutBufferSize - kLayoutTextOffset) + " bytes");
        return false;
    }
    return true;
}

void write_report(const YAML::Node& r, BuildContext& ctx) {
    const std::string code = text(r, "code");
    if (code.empty() || code.size() > 6) {
        ctx.fail("reports: a report needs a code of 1 to 6 characters");
        return;
    }
    const DatabaseDirs* db = database_named(ctx, text(r, "database"));
    if (db == nullptr) {
        ctx.fail("reports: report " + code + " names no database of the description");
        return;
    }
    const bool company = r["company"] && r["company"].as<bool>();
    const int headers = ctx.open(BuildContext::join(db->definitions_dir, company ? "CP5.DAT" : "P5.DAT"));
    const int layouts = ctx.open(BuildContext::join(db->definitions_dir, company ? "CP6.DAT" : "P6.DAT"));
    if (headers == 0 || layouts == 0) return;

    ReportDefinition header{};
    std::memset(&header, ' ', sizeof header);
    std::memset(header.calc, ' ', sizeof header.calc);
    for (CalcField& f : header.calc) f.width = f.decimals = 0;
    header.kind = 'R';
    put_text(header.code, sizeof header.code, code);
    put_text(header.title, sizeof header.title, utf8_to_cp437(text(r, "title")));
    put_text(header.form_code, sizeof header.form_code, text(r, "form", "PLAIN"));
    header.printer_strings = r["printer_strings"] && r["printer_strings"].as<bool>() ? 'Y' : 'N';
    header.keep_field_37 = r["keep_field_37"] && r["keep_field_37"].as<bool>() ? 'Y' : 'N';
    if (!write_calculated(r["calculated"], header, ctx)) return;
    set_length(&header, offsetof(ReportDefinition, unused_641));

    // The layout first: a station that finds the header finds its layout.
    std::string lines;
    if (!layout_bytes(text(r, "layout"), &lines, ctx)) return;
    std::vector<unsigned char> layout(kLayoutTextOffset + lines.size(), 0);
    const std::string key = report_key(code) + kLayoutSuffix;
    std::memcpy(layout.data() + 2, key.data(), key.size());
    std::memcpy(layout.data() + kLayoutTextOffset, lines.data(), lines.size());
    set_length(layout.data(), layout.size());
    if (layout.size() < 64) layout.resize(64, 0);   // the file's fixed length
    if (!ctx.put(layouts, key, layout.data(), layout.size(), "report layout " + code)) return;
    if (const YAML::Node c = r["criteria"]) {
        ReportCriteria criteria{};
        preset_report_criteria(criteria, code.c_str());
        criteria.activity_order = text(c, "order", "A")[0];
        criteria.output_device = text(c, "device", " ")[0];
        put_text(criteria.printer_code, sizeof criteria.printer_code, text(c, "printer"));
        put_text(criteria.output_file, sizeof criteria.output_file, text(c, "file"));
        criteria.copies = static_cast<uint16_t>(number(c, "copies", 1));
        put_text(criteria.expression, sizeof criteria.expression, text(c, "formula"));
        if (!fill_condition_lines(c["conditions"], criteria.conditions, ctx)) return;
        if (!ctx.put(layouts, report_criteria_key(code.c_str()).text, &criteria, "report criteria " + code)) return;
    }
    ctx.put(headers, report_key(code), &header, "report " + code);
}

}  // namespace

bool report_header(const YAML::Node& r, BuildContext& ctx, StoredHeader* out) {
    const std::string code = text(r, "code");
    const DatabaseDirs* db = database_named(ctx, text(r, "database"));
    if (code.empty() || code.size() > 6 || db == nullptr) {
        ctx.fail(db == nullptr ? "reports: report " + code + " names no database of " + ctx.root
                               : "reports: a report needs a code of 1 to 6 characters");
        return false;
    }
    const bool company = r["company"] && r["company"].as<bool>();
    out->what = std::string(company ? "company report " : "report ") + code;
    out->file = BuildContext::join(db->definitions_dir, company ? "CP5.DAT" : "P5.DAT");
    out->key = report_key(code);
    return true;
}

void write_reports(const YAML::Node& d, BuildContext& ctx) {
    for (const YAML::Node& r : d["reports"]) {
        write_report(r, ctx);
        if (!ctx.errors.empty()) return;
    }
}

}  // namespace sampledb

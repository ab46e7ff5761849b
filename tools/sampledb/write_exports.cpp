// The "exports" section: export headers ("E" + code in P5.DAT, or CP5.DAT
// with company: true), their field choices ("05") and e-mail routings
// ("EM") in P6.DAT or CP6.DAT.
//
//   exports:
//     - code: MAINE               # 6 characters at most
//       company: false            # true: CP5.DAT and CP6.DAT
//       database: DEMO            # default: the first database
//       title: "Maine contacts"
//       drive: C                  # A and B are diskettes
//       file: "EXPORTS\MAINE.ACD" # a '>' appends
//       format: ACD               # or FFF
//       describe_fields: true     # the field-description lines
//       write_codes: true         # the code lines
//       translate_codes: false    # codes written as their descriptions
//       activities: true          # the activity lines (contacts)
//       comments: true            # the comment lines (contacts)
//       keep_field_37: false
//       fields: [4, 5, Last Name] # the field choice (all_fields 'N'); absent: every field
//       all_fields: " "           # the stored letter, when a test needs another
//       tags: {description: "1", code: "2", record: "3", activity: "4", comment: "5", end: "9"}
//       email: {recipients: [SALES], subject: "Maine", lines: ["Attached", "", "", ""]}
#include <cstring>
#include <string>

#include "platform/video/cp437.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"
#include "transfer/export_records.h"

namespace sampledb {
namespace {

char yes_no(const YAML::Node& e, const char* key, bool fallback = false) {
    const YAML::Node v = e[key];
    return (v ? v.as<bool>() : fallback) ? 'Y' : 'N';
}

bool write_choice(const YAML::Node& e, const std::string& key, bool company, const std::string& database, int handle,
                  const YAML::Node& description, BuildContext& ctx) {
    ExportFieldChoice choice;
    std::memset(&choice, 'N', sizeof choice);
    std::memcpy(choice.key, key.data(), sizeof choice.key);
    std::memset(choice.unused_11, ' ', sizeof choice.unused_11);
    const std::vector<DictField> fields =
        dictionary_fields(dictionary_section(description, database), !company, ctx);
    for (const YAML::Node& f : e["fields"]) {
        const std::string given = f.as<std::string>();
        int n = 0;
        if (!given.empty() && given.find_first_not_of("0123456789") == std::string::npos) {
            n = std::stoi(given);
        } else if (field_named_or_numbered(fields, given, &n) == nullptr) {
            ctx.fail("exports: export " + text(e, "code") + " names no field " + given);
            return false;
        }
        if (n < 0 || n >= kExportChoiceFields) {
            ctx.fail("exports: a field number is 0 to 385");
            return false;
        }
        choice.chosen[n] = 'Y';
    }
    set_length(&choice, sizeof choice);
    return ctx.put(handle, key, &choice, "export field choice " + key);
}

bool write_routing(const YAML::Node& m, const std::string& key, int handle, BuildContext& ctx) {
    ExportMailRouting r;
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.key, key.data(), sizeof r.key);
    int i = 0;
    for (const YAML::Node& id : m["recipients"]) {
        if (i == kExportRecipients) {
            ctx.fail("exports: at most 10 recipients");
            return false;
        }
        put_text(r.recipients[i++], kExportRecipientIdSize, id.as<std::string>());
    }
    put_text(r.subject, sizeof r.subject, utf8_to_cp437(text(m, "subject")));
    i = 0;
    for (const YAML::Node& line : m["lines"])
        if (i < kExportMessageLines) put_text(r.message_lines[i++], kExportMessageLineSize, utf8_to_cp437(line.as<std::string>()));
    set_length(&r, sizeof r);
    return ctx.put(handle, key, &r, "export routing " + key);
}

void write_export(const YAML::Node& e, const YAML::Node& description, BuildContext& ctx) {
    const std::string code = text(e, "code");
    if (code.empty() || code.size() > 6) {
        ctx.fail("exports: an export needs a code of 1 to 6 characters");
        return;
    }
    const DatabaseDirs* db = database_named(ctx, text(e, "database"));
    if (db == nullptr) {
        ctx.fail("exports: export " + code + " names no database of the description");
        return;
    }
    const bool company = e["company"] && e["company"].as<bool>();
    const int headers = ctx.open(BuildContext::join(db->definitions_dir, company ? "CP5.DAT" : "P5.DAT"));
    const int details = ctx.open(BuildContext::join(db->definitions_dir, company ? "CP6.DAT" : "P6.DAT"));
    if (headers == 0 || details == 0) return;

    ExportDefinition d;
    std::memset(&d, ' ', sizeof d);
    std::memset(d.rest, 0, sizeof d.rest);
    d.kind = kExportKind;
    put_text(d.code, sizeof d.code, code);
    put_text(d.title, sizeof d.title, utf8_to_cp437(text(e, "title")));
    d.drive = text(e, "drive", "C")[0];
    // Cut to its field, the name would be another file.
    const std::string file = text(e, "file");
    if (file.size() > sizeof d.file_name) {
        ctx.fail("exports: export " + code + ": a file name holds at most " + std::to_string(sizeof d.file_name) +
                 " characters, '>' included");
        return;
    }
    put_text(d.file_name, sizeof d.file_name, file);
    d.describe_fields = yes_no(e, "describe_fields");
    d.write_codes = yes_no(e, "write_codes");
    d.translate_codes = yes_no(e, "translate_codes");
    d.write_activities = yes_no(e, "activities");
    d.write_comments = yes_no(e, "comments");
    d.all_fields = e["fields"] ? 'N' : 'Y';
    if (e["all_fields"]) d.all_fields = text(e, "all_fields", " ")[0];
    put_text(d.format, sizeof d.format, text(e, "format", "ACD"));
    d.keep_field_37 = yes_no(e, "keep_field_37");
    const YAML::Node tags = e["tags"];
    put_text(d.description_tag, kExportTagSize, text(tags, "description"));
    put_text(d.code_tag, kExportTagSize, text(tags, "code"));
    put_text(d.record_tag, kExportTagSize, text(tags, "record"));
    put_text(d.activity_tag, kExportTagSize, text(tags, "activity"));
    put_text(d.comment_tag, kExportTagSize, text(tags, "comment"));
    put_text(d.end_tag, kExportTagSize, text(tags, "end"));
    set_length(&d, offsetof(ExportDefinition, rest));
    const std::string key = export_header_key(d.code);
    if (!ctx.put(headers, key, &d, "export " + code)) return;
    if (e["fields"] &&
        !write_choice(e, export_detail_key(key, kExportChoiceSuffix), company, db->name, details, description, ctx))
        return;
    if (e["email"]) write_routing(e["email"], export_detail_key(key, kExportRoutingSuffix), details, ctx);
}

}  // namespace

void write_exports(const YAML::Node& d, BuildContext& ctx) {
    for (const YAML::Node& e : d["exports"]) {
        write_export(e, d, ctx);
        if (!ctx.errors.empty()) return;
    }
}

}  // namespace sampledb

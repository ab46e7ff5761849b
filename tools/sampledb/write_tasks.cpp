// The "task_lists" section: task-list headers, selection records, step
// lists and step parameter records in P7.DAT (or CP7.DAT with company: true).
//
//   task_lists:
//     - name: WEEKLY
//       company: false            # true: the company task file CP7.DAT
//       database: DEMO            # default: the first database
//       description: "Weekly follow-ups"
//       selection: A              # A all, F conditions, S sample, R by hand
//       sample: [5, 1, 20]        # S: interval, start, maximum
//       maximum: 100              # F: the most records selected
//       sort: [{field: 27}, {field: 47, descending: true}]
//       next: MONTHLY             # the list that runs after this one
//       unattended: true
//       start: {test: 5, key: 1, value: "SMITH"}
//       no_sort_file: true        # A: walk the data file itself (the 254 marker)
//       formula: "A&(B|C)"        # F: the condition expression
//       conditions:               # F: lines A to Z
//         - {line: A, field: 27, test: EQ, text: "NY"}
//         - {line: B, field: 30, test: GT, number: 100}
//       steps:                    # up to 12, in order
//         - {type: DOS, command: "DEL OLD.TMP"}
//         - {type: WAIT UNTIL, time: "10:30"}   # "+1": a minute after the build
//         - {type: REPORT, code: RPT001, output: {device: F, file: OUT.TXT, copies: 1,
//            formula: "A", conditions: [...]}}
//         - {type: CONTACTS, output: {device: F, file: CONTACTS.TXT,
//            listing: {from: "19940101", to: "19941231", codes: [CAL, MTG]}}}
//         - {type: UPDATE, update: [{field: Newsletter, set: "Y"}, {field: Visits, add: 1},
//            {field: Customer Since, subtract: "00000007"}]}   # by name or number (21 on)
//         - {type: PAUSE, text: "Put the letterhead in the printer"}   # desk lists
//         - {type: ACTIVITY, activity: {date: "~~~~~~~~", code: CAL, follow_up: ["~~~~~~07", CAL],
//            amount: 0, rep: "~~~", completed: ["", ""], company: "", note: "Called",
//            layout: 118}}                               # layout: an older length word
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "lib/files/file_table.h"
#include "reports/contacts_listing.h"
#include "lib/dates/calendar.h"
#include "desk/runner/pause_step.h"
#include "tasks/steps/activity_step.h"
#include "tasks/steps/update_step.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tasks/records/task_list_records.h"
#include "tools/sampledb/existing.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

// The 12-byte key: name blank-padded to 10, then two kind characters.
std::string task_key(const std::string& name, const char* kind) {
    std::string k = name.substr(0, 10);
    k.resize(10, ' ');
    return k + kind;
}

bool fill_conditions(const YAML::Node& lines, ConditionLine* out, BuildContext& ctx) {
    for (const YAML::Node& c : lines) {
        const std::string letter = text(c, "line");
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
            ctx.fail("a condition line is named by one letter A to Z");
            return false;
        }
        ConditionLine& line = out[letter[0] - 'A'];
        line.field_number = static_cast<int16_t>(number(c, "field"));
        const std::string test = text(c, "test", "EQ");
        std::memcpy(line.test, test.data(), std::min<size_t>(test.size(), 2));
        if (c["number"]) {
            const double v = c["number"].as<double>();
            std::memcpy(line.value, &v, sizeof v);
        } else {
            const std::string value = text(c, "text");
            std::memset(line.value, ' ', sizeof line.value);
            std::memcpy(line.value, value.data(), std::min(value.size(), sizeof line.value));
        }
    }
    return true;
}

void put_record(BuildContext& ctx, int handle, const std::string& key, void* record, size_t length) {
    set_length(record, length);
    std::memcpy(static_cast<char*>(record) + 2, key.data(), 12);
    ctx.put(handle, key, record, length, "task record " + key);
}

// ---- UPDATE and ACTIVITY step parameters ----------------------------------
// The fields the UPDATE parameters are laid out by: the first database's
// dictionary of the description, or (--add) the one the database has.
struct RecordStepFields {
    std::vector<DictField> contact;
    std::vector<DictField> company;
};
RecordStepFields g_record_step_fields;

// update: [{field: F, set: V | add: V | subtract: V}]: the action byte and
// the value in the record image (a date's amount is an 8-character offset).
void write_update_params(const YAML::Node& changes, const std::string& key, bool company, int handle,
                         BuildContext& ctx) {
    const std::vector<DictField>& fields = company ? g_record_step_fields.company : g_record_step_fields.contact;
    UpdateStepParams p{};
    std::memset(p.actions, ' ', sizeof p.actions);
    unsigned char* image = reinterpret_cast<unsigned char*>(&p) + kUpdateImageOffset;
    for (const YAML::Node& c : changes) {
        int n = 0;
        const DictField* f = field_named_or_numbered(fields, c["field"].as<std::string>(""), &n);
        if (f == nullptr) {
            ctx.fail("UPDATE step " + key + ": no field " + c["field"].as<std::string>(""));
            return;
        }
        const char* action_key = c["set"] ? "set" : c["add"] ? "add" : "subtract";
        const std::string value = text(c, action_key);
        p.actions[n] = c["set"] ? 'Y' : c["add"] ? '+' : '-';
        if (f->at + sizeof(double) > sizeof p - kUpdateImageOffset) {
            ctx.fail("UPDATE step " + key + ": field " + f->name + " lies beyond the parameter record");
            return;
        }
        if (p.actions[n] != 'Y' && f->type == kDate) put_text(image + f->at, kDateSize, value);
        else if (!put_field_value(image, *f, value, ctx)) return;
    }
    put_record(ctx, handle, key, &p, sizeof p);
}

// activity: the template of an ACTIVITY step; layout: 118 or 128 stores
// an older length word (the step upgrades it).
void write_activity_template(const YAML::Node& a, const std::string& key, int handle, BuildContext& ctx) {
    ActivityTemplate t{};
    put_text(t.activity_date, sizeof t.activity_date, text(a, "date"));
    put_text(t.activity_code, sizeof t.activity_code, text(a, "code"));
    const YAML::Node follow = a["follow_up"];
    put_text(t.follow_up_date, sizeof t.follow_up_date, follow && follow.size() > 0 ? follow[0].as<std::string>() : "");
    put_text(t.follow_up_code, sizeof t.follow_up_code, follow && follow.size() > 1 ? follow[1].as<std::string>() : "");
    t.amount = a["amount"] ? a["amount"].as<double>() : 0.0;
    put_text(t.account_rep, sizeof t.account_rep, text(a, "rep"));
    const YAML::Node done = a["completed"];
    put_text(t.completed_on, sizeof t.completed_on, done && done.size() > 0 ? done[0].as<std::string>() : "");
    put_text(t.completed_by, sizeof t.completed_by, done && done.size() > 1 ? done[1].as<std::string>() : "");
    put_text(t.company_number, sizeof t.company_number, text(a, "company"));
    const std::string note = text(a, "note");
    std::memcpy(t.first_note, note.data(), std::min(note.size(), sizeof t.first_note - 1));
    put_record(ctx, handle, key, &t, static_cast<size_t>(number(a, "layout", kTemplateLength)));
}

void write_record_step_parameters(const YAML::Node& step, const std::string& key, bool company, int handle,
                                  BuildContext& ctx) {
    if (step["update"]) write_update_params(step["update"], key, company, handle, ctx);
    else write_activity_template(step["activity"], key, handle, ctx);
}
// ---- end of UPDATE and ACTIVITY step parameters ---------------------------

// listing: {from: "19940101", to: "19941231", codes: [CAL, MTG]}: the
// activities a CONTACTS step lists, where an output step has its formula.
void write_listing_range(const YAML::Node& listing, OutputStepParams& p) {
    auto& c = reinterpret_cast<ContactsStepParams&>(p);
    put_text(c.from_date, sizeof c.from_date, text(listing, "from"));
    put_text(c.to_date, sizeof c.to_date, text(listing, "to"));
    std::memset(c.activity_codes, ' ', sizeof c.activity_codes);
    int i = 0;
    for (const YAML::Node& code : listing["codes"])
        if (i < kListingCodes) put_text(c.activity_codes[i++], 3, code.as<std::string>());
}

std::string step_parameter_key(const std::string& name, int n) {
    char kind[12];
    std::snprintf(kind, sizeof kind, "%2d", (n + 9) % 100);
    return task_key(name, kind);
}

// The step's parameter record, when its type has one; false when it has none.
bool write_step_parameters(const YAML::Node& step, const std::string& name, int n, bool company, int handle,
                           BuildContext& ctx) {
    const std::string key = step_parameter_key(name, n);
    const std::string type = text(step, "type");
    if (type == "DOS") {
        DosStepParams p{};
        const std::string command = text(step, "command");
        const size_t size = company ? kCompanyDosParamsSize : kContactDosParamsSize;
        // A command cut short would run something else.
        if (command.size() > size - 15) {
            ctx.fail("task list " + name + " step " + std::to_string(n) + ": a DOS command holds at most " +
                     std::to_string(size - 15) + " characters");
            return true;
        }
        std::memcpy(p.command, command.data(), command.size());
        put_record(ctx, handle, key, &p, size);
        return true;
    }
    if (type == "PAUSE" && step["text"]) {
        PauseStepParams p{};
        const std::string shown = text(step, "text");
        std::memcpy(p.text, shown.data(), std::min(shown.size(), sizeof p.text - 1));
        put_record(ctx, handle, key, &p, sizeof p);
        return true;
    }
    if (step["update"] || step["activity"]) {
        write_record_step_parameters(step, key, company, handle, ctx);
        return true;
    }
    const YAML::Node out = step["output"];
    if (!out) return false;
    OutputStepParams p{};
    p.activity_order = text(out, "order", " ")[0];
    p.output_device = text(out, "device", " ")[0];
    put_text(p.printer_code, sizeof p.printer_code, text(out, "printer"));
    const std::string file = text(out, "file");
    if (file.size() > sizeof p.output_file) {
        ctx.fail("task list " + name + " step " + std::to_string(n) + ": an output file name holds at most " +
                 std::to_string(sizeof p.output_file) + " characters, '>>' included");
        return true;
    }
    put_text(p.output_file, sizeof p.output_file, file);
    p.copies = static_cast<uint16_t>(number(out, "copies", 1));
    put_text(p.activity_formula, sizeof p.activity_formula, text(out, "formula"));
    if (!fill_conditions(out["conditions"], p.conditions, ctx)) return true;
    if (const YAML::Node listing = out["listing"]) write_listing_range(listing, p);
    put_record(ctx, handle, key, &p, sizeof p);
    return true;
}

// A WAIT UNTIL time: "HH:MM" as given, or "+N" for N minutes after now.
std::string wait_time(const std::string& given) {
    if (given.empty() || given[0] != '+') return given;
    std::time_t when = std::time(nullptr) + 60 * std::atol(given.c_str() + 1);
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
    return text;
}

// start: {test, key, value} and the "no sort file" marker 254. A contact
// list carries the marker in the key number; a company list in the second
// byte of the value, so its value is stored with the marker after its
// first character and the runner takes the marker out again.
bool write_start_key(const YAML::Node& t, bool company, TaskListHeader& header, BuildContext& ctx) {
    const YAML::Node start = t["start"];
    StartKey& key = header.start_key;
    key.start_test = static_cast<uint8_t>(number(start, "test", 0));
    key.key_number = static_cast<char>('0' + number(start, "key", 0));
    const bool no_sort_file = t["no_sort_file"] && t["no_sort_file"].as<bool>();
    std::string value = text(start, "value");
    if (no_sort_file && company) value.insert(std::min<size_t>(1, value.size()), 1, '\0');
    if (value.size() > sizeof key.start_value - 1) {
        ctx.fail("task list " + text(t, "name") + ": a start value holds at most " +
                 std::to_string(sizeof key.start_value - (no_sort_file && company ? 2 : 1)) + " characters");
        return false;
    }
    std::memcpy(key.start_value, value.data(), value.size());
    if (no_sort_file) {
        auto* raw = reinterpret_cast<unsigned char*>(&header);
        raw[company ? kCompanyNoSortFileAt : kContactNoSortFileAt] = kNoSortFileMarker;
    }
    return true;
}

// A replaced list's selection and step parameters that the new one does not have.
void delete_other_records(int handle, const std::string& name, const std::vector<std::string>& written,
                          BuildContext& ctx) {
    std::vector<std::string> keys{task_key(name, "01")};
    for (int n = 1; n <= kTaskStepCount; ++n) keys.push_back(step_parameter_key(name, n));
    for (const std::string& key : keys) {
        if (std::find(written.begin(), written.end(), key) != written.end()) continue;
        const int16_t st = delete_record(handle, key.c_str());
        if (st != 0 && st != recman::kKeyNotFound) {
            ctx.fail("cannot delete task record " + key + ": status " + std::to_string(st));
            return;
        }
    }
}

void write_task_list(const YAML::Node& t, BuildContext& ctx) {
    const std::string name = text(t, "name");
    if (name.empty() || name.size() > 10) {
        ctx.fail("a task list needs a name of 1 to 10 characters");
        return;
    }
    const bool company = t["company"] && t["company"].as<bool>();
    const std::string db_name = text(t, "database");
    const DatabaseDirs* db = ctx.databases.empty() ? nullptr : &ctx.databases.front();
    for (const DatabaseDirs& each : ctx.databases)
        if (each.name == db_name) db = &each;
    const std::string dir = db ? db->definitions_dir : std::string();
    const int h = ctx.open(BuildContext::join(dir, company ? "CP7.DAT" : "P7.DAT"));
    if (h == 0) return;

    TaskListHeader header{};
    put_text(header.name, sizeof header.name, name);
    put_text(header.description, sizeof header.description, text(t, "description"));
    header.selection_kind = text(t, "selection", "A")[0];
    header.unused45 = ' ';
    const YAML::Node sample = t["sample"];
    if (sample && sample.IsSequence()) {
        for (size_t i = 0; i < 3 && i < sample.size(); ++i) {
            const auto v = static_cast<uint16_t>(sample[i].as<int>());
            std::memcpy(header.sample + 2 * i, &v, 2);
        }
    } else if (t["maximum"]) {
        const auto v = static_cast<uint32_t>(t["maximum"].as<long>());
        std::memcpy(header.sample, &v, 4);
    }
    std::memset(header.sort_descending, ' ', sizeof header.sort_descending);
    int i = 0;
    for (const YAML::Node& s : t["sort"]) {
        if (i == 10) break;
        header.sort_fields[i] = static_cast<uint16_t>(number(s, "field"));
        if (s["descending"] && s["descending"].as<bool>()) header.sort_descending[i] = 'D';
        ++i;
    }
    put_text(header.next_list, sizeof header.next_list, text(t, "next"));
    header.unattended = t["unattended"] && t["unattended"].as<bool>() ? 'Y' : 'N';
    if (!write_start_key(t, company, header, ctx)) return;
    set_length(&header, sizeof header);

    // The header last: a station that finds the list finds its steps.
    std::vector<std::string> written;
    if (t["conditions"] || t["formula"]) {
        TaskSelection sel{};
        put_text(sel.formula, sizeof sel.formula, text(t, "formula"));
        std::memset(sel.line_files, company ? kLineTestsCompany : kLineTestsContact, sizeof sel.line_files);
        if (!fill_conditions(t["conditions"], sel.lines, ctx)) return;
        put_record(ctx, h, task_key(name, "01"), &sel, sizeof sel);
        written.push_back(task_key(name, "01"));
    }
    TaskStepList steps{};
    std::memset(steps.steps, ' ', sizeof steps.steps);
    int n = 0;
    for (const YAML::Node& step : t["steps"]) {
        if (n == kTaskStepCount) {
            ctx.fail("task list " + name + " has more than 12 steps");
            return;
        }
        put_text(steps.steps[n].type_name, 10, text(step, "type"));
        put_text(steps.steps[n].parameter, 6, step["time"] ? wait_time(text(step, "time")) : text(step, "code"));
        if (write_step_parameters(step, name, n + 1, company, h, ctx))
            written.push_back(step_parameter_key(name, n + 1));
        ++n;
    }
    put_record(ctx, h, task_key(name, "02"), &steps, sizeof steps);
    if (!ctx.errors.empty()) return;
    ctx.put(h, task_key(name, ""), &header, "task list " + name);
    if (ctx.adding && ctx.errors.empty()) delete_other_records(h, name, written, ctx);
}

}  // namespace

bool fill_condition_lines(const YAML::Node& lines, ConditionLine* out, BuildContext& ctx) {
    return fill_conditions(lines, out, ctx);
}

bool task_list_header(const YAML::Node& t, BuildContext& ctx, StoredHeader* out) {
    const std::string name = text(t, "name");
    const DatabaseDirs* db = database_named(ctx, text(t, "database"));
    if (name.empty() || name.size() > 10 || db == nullptr) {
        ctx.fail(db == nullptr ? "task list " + name + " names no database of " + ctx.root
                               : "a task list needs a name of 1 to 10 characters");
        return false;
    }
    const bool company = t["company"] && t["company"].as<bool>();
    out->what = std::string(company ? "company task list " : "task list ") + name;
    out->file = BuildContext::join(db->definitions_dir, company ? "CP7.DAT" : "P7.DAT");
    out->key = task_key(name, "");
    return true;
}

void write_tasks(const YAML::Node& d, BuildContext& ctx) {
    g_record_step_fields = RecordStepFields{};
    if (!d["task_lists"]) return;
    if (ctx.adding) {
        g_record_step_fields.contact = stored_fields(ctx.databases.front(), true, ctx);
        g_record_step_fields.company = stored_fields(ctx.databases.front(), false, ctx);
    } else if (!ctx.databases.empty()) {
        const YAML::Node dictionary = dictionary_section(d, ctx.databases.front().name);
        g_record_step_fields.contact = dictionary_fields(dictionary, true, ctx);
        g_record_step_fields.company = dictionary_fields(dictionary, false, ctx);
    }
    for (const YAML::Node& t : d["task_lists"]) {
        write_task_list(t, ctx);
        if (!ctx.errors.empty()) return;
    }
}

}  // namespace sampledb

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
//         - {type: WAIT UNTIL, time: "10:30"}
//         - {type: REPORT, code: RPT001, output: {device: F, file: OUT.TXT, copies: 1,
//            formula: "A", conditions: [...]}}
#include <cstring>
#include <vector>

#include "lib/files/file_table.h"
#include "tasks/task_list_records.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

void set_length(void* record, size_t length) {
    auto* r = static_cast<unsigned char*>(record);
    r[0] = static_cast<unsigned char>(length & 0xFF);
    r[1] = static_cast<unsigned char>(length >> 8);
}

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
    ctx.put(handle, key, record, "task record " + key);
}

void write_step_parameters(const YAML::Node& step, const std::string& name, int n, bool company, int handle,
                           BuildContext& ctx) {
    char kind[3];
    std::snprintf(kind, sizeof kind, "%2d", n + 9);
    const std::string key = task_key(name, kind);
    const std::string type = text(step, "type");
    if (type == "DOS") {
        DosStepParams p{};
        const std::string command = text(step, "command");
        const size_t size = company ? kCompanyDosParamsSize : kContactDosParamsSize;
        std::memcpy(p.command, command.data(), std::min(command.size(), size - 15));
        put_record(ctx, handle, key, &p, size);
        return;
    }
    const YAML::Node out = step["output"];
    if (!out) return;
    OutputStepParams p{};
    p.activity_order = text(out, "order", " ")[0];
    p.output_device = text(out, "device", " ")[0];
    put_text(p.printer_code, sizeof p.printer_code, text(out, "printer"));
    put_text(p.output_file, sizeof p.output_file, text(out, "file"));
    p.copies = static_cast<uint16_t>(number(out, "copies", 1));
    put_text(p.activity_formula, sizeof p.activity_formula, text(out, "formula"));
    if (!fill_conditions(out["conditions"], p.conditions, ctx)) return;
    put_record(ctx, handle, key, &p, sizeof p);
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
    const YAML::Node start = t["start"];
    header.start_key.start_test = static_cast<uint8_t>(number(start, "test", 0));
    header.start_key.key_number = static_cast<char>('0' + number(start, "key", 0));
    const std::string value = text(start, "value");
    std::memcpy(header.start_key.start_value, value.data(), std::min(value.size(), sizeof header.start_key.start_value - 1));
    if (t["no_sort_file"] && t["no_sort_file"].as<bool>()) {
        auto* raw = reinterpret_cast<unsigned char*>(&header);
        raw[company ? 96 : 94] = kNoSortFileMarker;
    }
    set_length(&header, sizeof header);
    ctx.put(h, task_key(name, "") , &header, "task list " + name);

    if (t["conditions"] || t["formula"]) {
        TaskSelection sel{};
        put_text(sel.formula, sizeof sel.formula, text(t, "formula"));
        std::memset(sel.line_files, company ? kLineTestsCompany : kLineTestsContact, sizeof sel.line_files);
        if (!fill_conditions(t["conditions"], sel.lines, ctx)) return;
        put_record(ctx, h, task_key(name, "01"), &sel, sizeof sel);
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
        put_text(steps.steps[n].parameter, 6, text(step, "time", text(step, "code")));
        write_step_parameters(step, name, n + 1, company, h, ctx);
        ++n;
    }
    put_record(ctx, h, task_key(name, "02"), &steps, sizeof steps);
}

void write_tasks(const YAML::Node& d, BuildContext& ctx) {
    for (const YAML::Node& t : d["task_lists"]) {
        write_task_list(t, ctx);
        if (!ctx.errors.empty()) return;
    }
}

}  // namespace

SAMPLEDB_WRITER(tasks, 70, write_tasks);

}  // namespace sampledb

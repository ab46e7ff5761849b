// The demo database of the end-to-end tests, the demo user's run of a
// list, the search of a run's screens and the comm file that starts
// compdesk on a list.
#include "tests/support/demo_office.h"

#include <algorithm>
#include <cstring>

#include "desk/comm_block.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

::testing::AssertionResult build_demo_office(const std::string& dir, std::initializer_list<std::string> descriptions) {
    std::string yaml = sampledb::demo_description();
    // Each description becomes a YAML document of its own. The line break before the dashes keeps
    // the separator on its own line even if the text before does not end in one.
    for (const std::string& d : descriptions) yaml += "\n---\n" + d;
    std::vector<std::string> errors;
    if (sampledb::build(yaml, dir, &errors) == 0) return ::testing::AssertionSuccess();
    // A build can fail without an error text, and errors[0] must not be read then.
    return ::testing::AssertionFailure() << (errors.empty() ? "" : errors[0]);
}

std::vector<std::string> ann_runs(const std::string& list, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"UI ANN", "PW DEMO", "DB DEMO", "OP " + list};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

bool any_screen_shows(const RunResult& r, const std::string& text) {
    for (const ScreenDump& s : r.screens)
        if (s.contains(text)) return true;
    return false;
}

::testing::AssertionResult write_desk_comm_file(const std::string& db, const std::string& list) {
    const std::string bytes = read_file(db + "/ANN.CMM");
    // The bytes are copied straight into the struct below, so a file of another size cannot be
    // taken as a CommBlock.
    if (bytes.size() != sizeof(CommBlock))
        return ::testing::AssertionFailure() << "ANN.CMM holds " << bytes.size() << " bytes";
    CommBlock b{};
    std::memcpy(&b, bytes.data(), sizeof b);
    // Clearing the key first leaves nothing of ANN's own list behind a shorter name. A name as
    // long as the field fills it without a terminating zero, and a longer one is cut.
    std::memset(b.task_list_key, 0, sizeof b.task_list_key);
    std::memcpy(b.task_list_key, list.data(), std::min(list.size(), sizeof b.task_list_key));
    write_file(db + "/" + list + ".CMM", std::string(reinterpret_cast<const char*>(&b), sizeof b));
    return ::testing::AssertionSuccess();
}

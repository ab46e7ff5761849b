// The builder's one table of writers, in the order they run (the file
// layout first, typed sections, raw records, the comm files last), with
// the checks run before any of them and the sections --add takes.
#include "tools/sampledb/writers.h"

namespace sampledb {

const std::vector<Writer>& writers_in_order() {
    static const std::vector<Writer> writers = {
        {.name = "layout", .write = write_layout},
        {.name = "users", .write = write_users},
        {.name = "dictionaries", .write = write_dictionaries},
        {.name = "codes", .write = write_codes},
        {.name = "records", .write = write_records},
        {.name = "forms", .write = write_forms},
        {.name = "codes_sys", .write = write_codes_sys},
        {.name = "screens", .write = write_screens},
        {.name = "messages", .write = write_messages},
        {.name = "settings", .write = write_settings},
        {.name = "pick_lists", .write = write_pick_lists},
        {.name = "list_headings", .write = write_list_headings},
        {.name = "territories", .write = write_territories},
        {.name = "output", .write = write_output},
        {.name = "tasks", .write = write_tasks},
        {.name = "reports", .write = write_reports},
        {.name = "exports", .write = write_exports},
        {.name = "imports", .write = write_imports},
        {.name = "letters", .write = write_letters},
        {.name = "word_processor_office", .write = write_word_processor_office},
        {.name = "raw", .write = write_raw},
        {.name = "comm_files", .write = write_comm_files},
    };
    return writers;
}

const std::vector<CheckFunction>& description_checks() {
    static const std::vector<CheckFunction> checks = {check_codes};
    return checks;
}

const std::vector<AddableSection>& addable_sections() {
    // In the order --add names them when it refuses a section.
    static const std::vector<AddableSection> sections = {
        {.section = "letters", .writer = "letters", .header = letter_header},
        {.section = "reports", .writer = "reports", .header = report_header},
        {.section = "task_lists", .writer = "tasks", .header = task_list_header},
    };
    return sections;
}

}  // namespace sampledb

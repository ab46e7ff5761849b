// The keys of the task file's records, built in one place.
#include "tasks/records/task_list_records.h"

#include <cstdio>

TaskFileKey task_header_key(const char* name) {
    TaskFileKey key{};
    // A longer name is cut and a shorter one padded to 10 characters; the bytes after it stay zero
    // from the initialisation.
    std::snprintf(key.text, sizeof key.text, "%-10.10s", name);
    return key;
}

TaskFileKey task_record_key(const char* name, const char* kind) {
    TaskFileKey key{};
    std::snprintf(key.text, sizeof key.text, "%-10.10s%.2s", name, kind);
    return key;
}

TaskFileKey step_parameter_key(const char* name, int step_number) {
    TaskFileKey key{};
    // Step 1 gives "10" and step 12 gives "21"; the remainder keeps the number within the two
    // bytes left for it.
    std::snprintf(key.text, sizeof key.text, "%-10.10s%2u", name, static_cast<unsigned>(step_number + 9) % 100u);
    return key;
}

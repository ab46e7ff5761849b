// The log-in's rule on user ids that name work files: a path separator,
// ".." or a control character refuses the id, at the command line as in
// the interactive log-in.
#include <gtest/gtest.h>

#include "tasks/login/user_entry.h"

namespace {

TEST(LoginUserId, IdsThatWouldLeadOutOfTheDirectoryAreRefused) {
    struct Case {
        const char* id;
        bool safe;
    };
    const Case cases[] = {{"ANN", true}, {"A.B", true}, {"AB ", true}, {"NNN", true}, {"..A", false},
                          {"A..", false}, {"A/B", false}, {"A\\B", false}, {"C:X", false}, {"A\tB", false},
                          {"A\x7f" "B", false}};
    for (const Case& c : cases) EXPECT_EQ(user_id_is_safe(c.id, 3), c.safe) << c.id;
}

}  // namespace

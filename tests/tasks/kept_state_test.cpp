// A step's kept state: read back only under the stamp the restart record
// carries and the mark it was written under; each new state goes to the
// other slot, so a slot torn by a kill leaves the older state whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/settings/run_settings.h"
#include "tasks/run_progress.h"
#include "tasks/steps/kept_state.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr KeptMark kMine = {'T', 'E', 'S', 'T', 'S', 'T', 'E', 'P'};
constexpr KeptMark kOther = {'O', 'T', 'H', 'E', 'R', 'S', 'T', 'P'};

std::vector<unsigned char> body(const std::string& text) { return {text.begin(), text.end()}; }

class KeptState : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        std::strcpy(run_settings().definitions_dir, "DEFS");
        std::filesystem::create_directory(dir_.file("DEFS"));
        write_file(dir_.file("DEFS/P7.DAT"), "");
        restart_ = fresh_restart("LIST", "LIST");
        context_.restart = &restart_;
        context_.restart_key = "LIST      RS";
        call_.context = &context_;
        name_kept_slots(slots_, call_);
    }
    std::string read_back(const KeptMark& mark) {
        KeptSlots again;
        name_kept_slots(again, call_);
        std::vector<unsigned char> got;
        if (!read_kept_state(again, mark, restart_, &got)) return "(none)";
        return std::string(got.begin(), got.end());
    }
    TempDir dir_{true};
    TaskRestart restart_{};
    TaskRunContext context_;
    StepCall call_;
    KeptSlots slots_;
};

TEST_F(KeptState, OnlyTheStateTheRestartRecordNamesIsReadBack) {
    ASSERT_FALSE(slots_.paths[0].empty());
    EXPECT_EQ(read_back(kMine), "(none)");   // no stamp yet
    ASSERT_TRUE(keep_state_in_slot(slots_, kMine, restart_, body("first")));
    const uint64_t first = stored_output_stamp(restart_);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(read_back(kMine), "first");
    EXPECT_EQ(read_back(kOther), "(none)");

    ASSERT_TRUE(keep_state_in_slot(slots_, kMine, restart_, body("second")));
    EXPECT_NE(stored_output_stamp(restart_), first);
    EXPECT_EQ(read_back(kMine), "second");
    // A restart record on disk that still names the first state (killed
    // before it was written again) reads the first, in the other slot.
    const uint64_t second = stored_output_stamp(restart_);
    store_output_stamp(restart_, first);
    EXPECT_EQ(read_back(kMine), "first");

    // A third state goes over the first one's slot; torn there, it is not
    // read, and the second stays whole.
    store_output_stamp(restart_, second);
    ASSERT_TRUE(keep_state_in_slot(slots_, kMine, restart_, body("third, a longer one")));
    const std::string& dos = slots_.paths[slots_.slot];
    const std::string torn_slot = dir_.file("DEFS/" + dos.substr(dos.find_last_of("\\/") + 1));
    const std::string whole = read_file(torn_slot);
    ASSERT_FALSE(whole.empty());
    write_file(torn_slot, whole.substr(0, whole.size() - 4));
    EXPECT_EQ(read_back(kMine), "(none)");
    store_output_stamp(restart_, second);
    EXPECT_EQ(read_back(kMine), "second");

    forget_kept_slots(slots_);
    EXPECT_EQ(read_back(kMine), "(none)");
}

// The slot files stay open across keeps: a shorter state over a longer one
// reads back alone, and a keep after the slots were removed makes them anew.
TEST_F(KeptState, KeepsInPlaceAndAfterTheSlotsWereRemoved) {
    ASSERT_TRUE(keep_state_in_slot(slots_, kMine, restart_, body("a long first state")));
    ASSERT_TRUE(keep_state_in_slot(slots_, kMine, restart_, body("second")));
    ASSERT_TRUE(keep_state_in_slot(slots_, kMine, restart_, body("3")));
    EXPECT_EQ(read_back(kMine), "3");
    const std::string& dos = slots_.paths[slots_.slot];
    EXPECT_EQ(read_file(dir_.file("DEFS/" + dos.substr(dos.find_last_of("\\/") + 1))).size(), 30u + 1u);

    forget_kept_slots(slots_);
    ASSERT_TRUE(keep_state_in_slot(slots_, kMine, restart_, body("after")));
    EXPECT_EQ(read_back(kMine), "after");
}

TEST_F(KeptState, ARunWithoutARestartRecordKeepsNothing) {
    context_.restart_key = nullptr;
    KeptSlots none;
    name_kept_slots(none, call_);
    EXPECT_TRUE(none.paths[0].empty());
    EXPECT_TRUE(keep_state_in_slot(none, kMine, restart_, body("x")));
    EXPECT_EQ(stored_output_stamp(restart_), 0u);
}

}  // namespace

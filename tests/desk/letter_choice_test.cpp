// Choosing the automatic letter: by name from all letters, or by folder
// from the letters whose code begins with the folder's; Esc and a list
// left without a choice change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desk/altbar/letter_choice.h"
#include "lib/keyboard/keyboard_input.h"
#include "platform/keyboard/key_codes.h"
#include "tests/lib/forms_fixture.h"
#include "tests/support/typed_keys.h"

namespace {

// The two entries under "8" begin the codes of three letters. ZZZ001 begins with neither, so a
// list by folder must leave it out.
const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
codes:
  "8": [[ACCTS, Accounts], [INTRO, Introductions]]
letters:
  - {code: ACCTS1, title: "Statement of account"}
  - {code: INTRO1, title: "Introduction"}
  - {code: INTRO2, title: "Second introduction"}
  - {code: ZZZ001, title: "Last letter"}
messages:
  0: "Press a key:"
  19: "Letter chooses, Esc leaves"
  20: "Press any key"
  21: "Nothing found"
  73: "End - letter chooses"
)yaml";

// TestClock calls this, and each call keeps the screen as it stands. The titles are later looked
// for in what was kept.
void user_looks(int64_t) { remember_screen(); }

class LetterChoice : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        ASSERT_TRUE(keyboard_use_script(""));
        clock_ = std::make_unique<TestClock>(user_looks);
        clear_macro_table();
        std::snprintf(run_settings().definitions_dir, sizeof run_settings().definitions_dir, "%s", "");
    }
    void TearDown() override {
        // Playback stops before the clock goes, so keys left over from a failed case do not
        // outlive the test.
        cancel_macro_playback();
        clock_.reset();
        ScreenFixture::TearDown();
    }
    // The code holds OLD001 before the call, so getting OLD001 back shows that pick_letter left it
    // alone.
    std::string choose(const std::vector<uint16_t>& keys, int* chosen) {
        typed_.type(keys);
        char code[kLetterCodeChars + 1] = "OLD001";
        *chosen = pick_letter(code);
        EXPECT_FALSE(macro_playback().playing) << "a typed key was not asked for";
        return code;
    }
    TypedKeys typed_;
    std::unique_ptr<TestClock> clock_;
};

TEST_F(LetterChoice, ByNameOrByFolder) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        const char* code;
        int chosen;
        const char* title;   // the list's window
    };
    // After 'A' the next key picks by position in code order: c is the third letter, INTRO2. After
    // 'b' the second b picks the folder INTRO, whose list holds INTRO1 and INTRO2. A third b
    // therefore gives INTRO2, while c has no entry.
    const Case cases[] = {
        {"by name, the third", {'A', 'c'}, "INTRO2", 1, "Letters"},
        {"Enter is no choice of list", {keys::kEnter, 'a', 'a'}, "ACCTS1", 1, "Letters"},
        {"by folder", {'b', 'b', 'b'}, "INTRO2", 1, "Letters Folder"},
        {"by folder: only the folder's letters", {'b', 'b', 'c'}, "OLD001", 0, "Letters Folder"},
        {"Esc at the menu", {keys::kEsc}, "OLD001", 0, nullptr},
        {"Esc at the folders", {'B', keys::kEsc}, "OLD001", 0, nullptr},
        {"no letter chosen", {'A', 'x'}, "OLD001", 0, "Letters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int chosen = -1;
        // Screens of the case before would otherwise satisfy the title search.
        seen_screens().clear();
        EXPECT_EQ(choose(c.keys, &chosen), c.code);
        EXPECT_EQ(chosen, c.chosen);
        if (c.title == nullptr) continue;
        // The list's frame carries its title (and a list of all letters not the folder's).
        auto titled = [](const std::string& title) {
            for (const auto& rows : seen_screens())
                for (const std::string& row : rows)
                    if (row.find(title) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(titled(c.title)) << c.title;
        // "Letters" is also found inside "Letters Folder", so the shorter title needs this second
        // check.
        if (std::strcmp(c.title, "Letters") == 0) {
            EXPECT_FALSE(titled("Letters Folder"));
        }
    }
}

}  // namespace

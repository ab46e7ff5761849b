// A screen's keys as a table: one row a key, the conditions the key needs
// before it acts, the action named for what it does, and (for a key bar)
// its label and help beside it. One dispatcher tests the conditions, so no
// handler repeats the guard at its head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// What a screen's action tells its loop.
enum class KeyResult {
    kStay,     // handled (or refused by a check): the screen goes on
    kLeave,    // the screen (or dialog) ends
    kNotMine,  // no row took the key: the caller's default applies
};

// The conditions a row may need. A screen answers each one it uses in its
// own `check` (which shows the refusal's message, if any); bits a screen
// does not know are a programming error caught by its tests.
namespace key_needs {
constexpr uint32_t kNone = 0;
constexpr uint32_t kRecordShown = 1u << 0;   // a record is on screen
constexpr uint32_t kMainPage = 1u << 1;      // the main page is up
constexpr uint32_t kSavedFirst = 1u << 2;    // the record is saved before the key acts
constexpr uint32_t kDosAllowed = 1u << 3;    // DOS commands are allowed
constexpr uint32_t kLabelShown = 1u << 4;    // the key's label is not blank on the bar
constexpr uint32_t kCanChange = 1u << 5;     // the user may change the record shown
constexpr uint32_t kScreenOwn = 1u << 16;    // from here up: bits a screen defines for itself
}  // namespace key_needs

// One key of a screen. `page` narrows the row to one page of a screen with
// several (-1: any page), so a key that does different things on different
// pages has one row for each. `when` narrows it to a state of the screen
// (tested silently by the screen's `bool holds(uint32_t need)`): a key whose
// rows differ by state has its narrowest row first, the first that applies
// taken. `needs`, by contrast, refuses the key.
template <typename Screen>
struct KeyRow {
    uint16_t key = 0;
    KeyResult (*action)(Screen& screen, uint16_t& key) = nullptr;
    uint32_t needs = key_needs::kNone;
    int page = -1;
    const char* label = nullptr;  // key-bar label, where the row is on a bar
    const char* help = nullptr;   // its help line
    uint32_t when = key_needs::kNone;
};

template <typename>
struct key_action_owner;
template <typename Owner>
struct key_action_owner<KeyResult (Owner::*)(uint16_t&)> {
    using type = Owner;
};

// A member function `KeyResult f(uint16_t& key)` as a row's action, the
// function perhaps one of a base of the screen:
//   .action = member_action<ContactScreen, &ContactScreen::delete_record>
template <typename Screen, auto Action>
KeyResult member_action(Screen& screen, uint16_t& key) {
    typename key_action_owner<decltype(Action)>::type& owner = screen;
    return (owner.*Action)(key);
}

template <typename Screen>
bool row_is_for(const KeyRow<Screen>& row, uint16_t key, int page) {
    return row.key == key && (row.page < 0 || page < 0 || row.page == page);
}

// The row for `key` on `page`, or nullptr.
template <typename Screen>
const KeyRow<Screen>* find_key_row(std::span<const KeyRow<Screen>> rows, uint16_t key, int page = -1) {
    for (const KeyRow<Screen>& row : rows)
        if (row_is_for(row, key, page)) return &row;
    return nullptr;
}

// Each bit of `bits` (lowest first) passed to `test`; false at the first it refuses.
template <typename Test>
bool each_need(uint32_t bits, Test test) {
    for (; bits != 0; bits &= bits - 1)
        if (!test(bits & (~bits + 1))) return false;
    return true;
}

// The row for `key` on `page` whose `when` the screen holds, or nullptr.
// A screen without `holds` takes no row that has a `when`.
template <typename Screen>
const KeyRow<Screen>* find_key_row(Screen& screen, std::span<const KeyRow<Screen>> rows, uint16_t key, int page = -1) {
    for (const KeyRow<Screen>& row : rows) {
        if (!row_is_for(row, key, page)) continue;
        if (row.when == key_needs::kNone) return &row;
        if constexpr (requires { screen.holds(row.when); }) {
            if (each_need(row.when, [&screen](uint32_t need) { return screen.holds(need); })) return &row;
        }
    }
    return nullptr;
}

// Whether every condition the row needs passes the screen's check (for a
// bar whose checks are silent: whether its label is offered). A screen
// whose rows need nothing has no `check`.
template <typename Screen>
bool key_needs_met(Screen& screen, const KeyRow<Screen>& row, uint16_t key) {
    if constexpr (requires { screen.check(row.needs, key); }) {
        return each_need(row.needs, [&screen, key](uint32_t need) { return screen.check(need, key); });
    } else {
        return row.needs == key_needs::kNone;
    }
}

// Runs the row for `key`: every condition it needs tested in bit order by
// the screen's `bool check(uint32_t need, uint16_t key)`, the first refusal
// ending the key (kStay); then its action. kNotMine when no row has it.
template <typename Screen>
KeyResult dispatch_key(Screen& screen, std::span<const KeyRow<Screen>> rows, uint16_t& key, int page = -1) {
    const KeyRow<Screen>* row = find_key_row(screen, rows, key, page);
    if (row == nullptr || row->action == nullptr) return KeyResult::kNotMine;
    if (!key_needs_met(screen, *row, key)) return KeyResult::kStay;
    return row->action(screen, key);
}

// The lettered pager: the questions at a pause and at the end of a list
// answered from one key table, and the stack of page starts.
#include "lib/picklist/lettered_pager.h"

#include <cctype>
#include <span>

#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// One question's answer, built by the rows below or by a letter.
struct PagerQuestion {
    PagerReply reply;
    bool check(uint32_t, uint16_t) { return true; }
};

KeyResult stop_list(PagerQuestion& q, uint16_t&) {
    q.reply.answer = PagerAnswer::kStop;
    return KeyResult::kLeave;
}

KeyResult page_back(PagerQuestion& q, uint16_t&) {
    q.reply.answer = PagerAnswer::kBack;
    return KeyResult::kLeave;
}

constexpr KeyRow<PagerQuestion> kPauseKeys[] = {
    {.key = keys::kEsc, .action = stop_list},
    {.key = keys::kPgUp, .action = page_back},
};
constexpr KeyRow<PagerQuestion> kEndKeys[] = {
    {.key = keys::kPgUp, .action = page_back},
};

// The reply to `key`: a letter first (no letter is a key of the rows),
// then the rows, else `otherwise`.
PagerReply answer(std::span<const KeyRow<PagerQuestion>> rows, uint16_t key, int lines, bool lettered,
                  PagerAnswer otherwise) {
    PagerQuestion q;
    q.reply.key = key;
    if (lettered && (q.reply.line = pager_letter(key, lines)) >= 0) {
        q.reply.answer = PagerAnswer::kChosen;
        return q.reply;
    }
    q.reply.line = -1;
    if (dispatch_key<PagerQuestion>(q, rows, key) == KeyResult::kNotMine) q.reply.answer = otherwise;
    return q.reply;
}

}  // namespace

int pager_letter(uint16_t key, int lines) {
    if (key > 0xFF) return -1;
    const int c = std::toupper(key & 0xFF);
    return c >= 'A' && c < 'A' + lines ? c - 'A' : -1;
}

void show_lettered_line(int row, int line, std::string text) {
    constexpr size_t kLineChars = 77;
    const RunSettings& rs = run_settings();
    const char letter[2] = {static_cast<char>('A' + line), '\0'};
    write_text_at(row, 1, rs.prompt_colour, letter, 0);
    if (text.size() > kLineChars) text.resize(kLineChars);
    write_text_at(row, 2, rs.data_colour, text.c_str(), 0);
}

bool pager_pause_due(int lines, int page_lines) { return key_available() || lines >= page_lines; }

PagerReply ask_at_pause(int message, int lines, bool lettered) {
    if (key_available()) get_key();
    return answer(kPauseKeys, show_message_box(message), lines, lettered, PagerAnswer::kGoOn);
}

PagerReply ask_at_end(int message, int lines) {
    return answer(kEndKeys, show_message_box(message), lines, true, PagerAnswer::kStop);
}

void PageStarts::push(const std::string& key) {
    if (capacity_ == 0) return;
    if (keys_.size() == capacity_) keys_.erase(keys_.begin());
    keys_.push_back(key);
}

std::string PageStarts::back(const std::string& otherwise) {
    std::string key = otherwise;
    for (int i = 0; i < 2 && !keys_.empty(); ++i) {
        key = keys_.back();
        keys_.pop_back();
    }
    return key;
}

// The lettered pager that the pick list, the search's hand-pick list and
// the desk's match list share: lines headed A, B, ... a page, the pause
// when a page is full or a key waits, the question at the list's end, the
// letter that chooses a line and the page starts kept for PgUp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the user's key at a pause or at the end of the list asks for.
enum class PagerAnswer {
    kGoOn,     // the list reads on (at a pause: after clearing a full page)
    kBack,     // PgUp: the page before the one shown
    kChosen,   // a letter of a line shown
    kStop,     // Esc at a pause, any other key at the end
};

struct PagerReply {
    PagerAnswer answer = PagerAnswer::kGoOn;
    int line = -1;       // the chosen line
    uint16_t key = 0;    // the key itself, for a list with keys of its own
};

// The line of the page a key's letter chooses (either case), or -1.
int pager_letter(uint16_t key, int lines);

// A full-width lettered line at `row`: the line's letter in column 1 (the
// prompt colour), then `text`, cut to 77 characters, in the data colour.
void show_lettered_line(int row, int line, std::string text);

// True when the list pauses before its next line: a key waits, or the
// page holds page_lines lines.
bool pager_pause_due(int lines, int page_lines);

// The pause: the waiting key is taken (it only asked for the pause) and
// the message box asks. Esc stops, a letter of the `lines` shown chooses,
// PgUp goes back, any other key goes on. With `lettered` false no letter
// chooses.
PagerReply ask_at_pause(int message, int lines, bool lettered = true);
// The end of the list: a letter chooses, PgUp goes back, any other key stops.
PagerReply ask_at_end(int message, int lines);

// The first keys of the pages shown, at most `capacity` (the oldest go).
class PageStarts {
public:
    explicit PageStarts(size_t capacity) : capacity_(capacity) {}
    void push(const std::string& key);
    // PgUp: the start of the page before the one shown. Both pages' starts
    // leave the stack (the one reached is pushed again when it is shown);
    // `otherwise` when no page was shown.
    std::string back(const std::string& otherwise);
    void clear() { keys_.clear(); }
    size_t size() const { return keys_.size(); }

private:
    size_t capacity_;
    std::vector<std::string> keys_;
};

// Help screens: a page of HELP.SYS laid out over the help area of the
// screen, then its links followed with PgUp and PgDn until another key;
// the screen as it was is put back at the end.
#include <cstring>
#include <new>

#include "lib/edit/line_editor.h"
#include "lib/files/file_table.h"
#include "lib/messages/message_records.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

constexpr const char* kHelpFile = "HELP.SYS";
constexpr unsigned char kSingleVertical = 0xB3;

struct ScreenBuffers {
    uint16_t* saved = nullptr;
    uint16_t* drawn = nullptr;
    ~ScreenBuffers() {
        delete[] saved;
        delete[] drawn;
    }
};

// The key of a help id: six characters, blank-padded as the ids of forms
// are; every field number shares "FLD#??".
void help_key(const char* id, char key[kHelpIdLength + 1]) {
    std::memset(key, ' ', kHelpIdLength);
    key[kHelpIdLength] = '\0';
    std::memcpy(key, id, strnlen(id, kHelpIdLength));
    if (std::strncmp(key, "FLD#", 4) == 0) key[4] = key[5] = '?';
}

// Lays the page's text out over the help area of the draw buffer.
void draw_page(const HelpRecord& page, uint16_t* drawn, int top, int bottom) {
    const RunSettings& rs = run_settings();
    const uint16_t blank = static_cast<uint16_t>(cell_attribute(rs.background_colour, rs.prompt_colour, false) << 8);
    for (int row = top; row <= bottom; ++row)
        for (int column = 1; column <= 78; ++column) drawn[row * kScreenColumns + column] = blank;
    const int length = page.length < kHelpRecordSize ? page.length : kHelpRecordSize;
    const int room = length > kHelpTextOffset ? length - kHelpTextOffset : 0;
    int column = 1, row = top;
    for (int i = 0; i < room && page.text[i] != 0; ++i) {
        if (page.text[i] == kHelpPlaceByte) {
            if (i + 2 >= room) break;
            column = page.text[i + 1];
            row = page.text[i + 2];
            i += 2;
            continue;
        }
        if (column >= 0 && column < kScreenColumns && row >= 0 && row < kScreenRows)
            drawn[row * kScreenColumns + column] = static_cast<uint16_t>(blank | page.text[i]);
        ++column;
    }
}

int link_prompt(bool previous, bool next) {
    if (previous && next) return kMsgHelpBothLinks;
    if (previous) return kMsgHelpPrevious;
    if (next) return kMsgHelpNext;
    return kMsgPressAnyKey;
}

}  // namespace

int show_help(const char* help_id) {
    if (help_id == nullptr || is_blank(help_id, kHelpIdLength)) return 0;
    int handle = 0;
    int16_t st = open_file(&handle, kHelpFile, kModeReadOnly);
    if (st != 0 && st != kAlreadyOpen) return 0;
    uint16_t* cells = display_cells();
    if (cells == nullptr) return 0;

    ScreenBuffers screens;
    screens.saved = new (std::nothrow) uint16_t[kScreenCells];
    screens.drawn = new (std::nothrow) uint16_t[kScreenCells];
    auto* page = new (std::nothrow) HelpRecord();
    if (screens.saved == nullptr || screens.drawn == nullptr || page == nullptr) {
        delete page;
        show_message_box(kMsgNoMemory);
        return 0;
    }
    std::memcpy(screens.saved, cells, sizeof(uint16_t) * kScreenCells);

    const bool framed = (cells[3 * kScreenColumns] & 0xFF) == kSingleVertical;
    const int top = framed ? 3 : 4, bottom = framed ? 21 : 20;
    char key[kHelpIdLength + 1];
    help_key(help_id, key);
    int shown = 0;
    for (;;) {
        std::memset(page, 0, sizeof *page);
        if (read_record(handle, key, page, sizeof *page) != 0) break;
        // Each page is drawn over the screen as it was, so nothing of the
        // page before stays outside the help area.
        std::memcpy(screens.drawn, screens.saved, sizeof(uint16_t) * kScreenCells);
        draw_page(*page, screens.drawn, top, bottom);
        std::memcpy(cells, screens.drawn, sizeof(uint16_t) * kScreenCells);
        mark_screen_changed();
        shown = 1;
        clear_area(22, 1, 23, 78);   // the frame's sides stay
        const bool has_previous = !is_blank(page->previous, kHelpIdLength);
        const bool has_next = !is_blank(page->next, kHelpIdLength);
        const uint16_t answer = show_message_box(link_prompt(has_previous, has_next));
        const char* link = nullptr;
        if (answer == keys::kPgUp && has_previous) link = page->previous;
        if (answer == keys::kPgDn && has_next) link = page->next;
        if (link == nullptr) break;
        char linked[kHelpIdLength + 1] = {};
        std::memcpy(linked, link, kHelpIdLength);
        help_key(linked, key);
    }
    delete page;
    if (shown) {
        std::memcpy(cells, screens.saved, sizeof(uint16_t) * kScreenCells);
        mark_screen_changed();
    }
    return shown;
}

// The letter menu in its framed window (the screen under it put back), and
// the lettered pick lists over P3.DAT's folders and P5.DAT's letters.
#include "desk/altbar/letter_choice.h"

#include <cctype>
#include <cstring>
#include <string>

#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/picklist/pick_list.h"
#include "lib/records/code_record.h"
#include "lib/records/definition_header.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr uint16_t kTitleOffset = offsetof(DefinitionHeader, title);
constexpr uint8_t kTitleWidth = sizeof(DefinitionHeader::title);
constexpr uint16_t kFolderDescriptionOffset = offsetof(CodeRecord, description);

// The menu's answers; every other key is read past.
struct ListKindMenu {
    KeyResult answer(uint16_t&) { return KeyResult::kLeave; }
};

constexpr KeyRow<ListKindMenu> kListKinds[] = {
    {.key = keys::kEsc, .action = member_action<ListKindMenu, &ListKindMenu::answer>},
    {.key = 'A', .action = member_action<ListKindMenu, &ListKindMenu::answer>},   // by letter name
    {.key = 'B', .action = member_action<ListKindMenu, &ListKindMenu::answer>},   // by folders
};

// 'A', 'B', or Esc.
uint16_t ask_list_kind() {
    const RunSettings& rs = run_settings();
    uint16_t* saved = nullptr;
    save_screen_area(&saved, 23, 7, 8, 44);
    draw_window(25, 8, 6, 40, "");
    write_text_at(9, 25, rs.prompt_colour, "A. List letters by Letter Name", 0);
    write_text_at(10, 25, rs.prompt_colour, "B. List letters by Folders", 0);
    write_text_at(12, 25, rs.prompt_colour, "Enter your choice: _", 0);
    ListKindMenu menu;
    uint16_t key = 0;
    for (;;) {
        key = get_key();
        if (key < 0x100) key = static_cast<uint16_t>(std::toupper(key));
        if (dispatch_key<ListKindMenu>(menu, kListKinds, key) == KeyResult::kLeave) break;
    }
    restore_screen_area(saved);
    return key;
}

}  // namespace

void pick_letter_folder(char* folder_code, uint16_t* key) {
    const char prefix[2] = {static_cast<char>(CodeTable::LetterFolders), '\0'};
    const ListDescriptor folders = make_list_descriptor("P3.DAT", prefix, kFolderDescriptionOffset, 0);
    *key = 0;
    pick_from_list(&folders, folder_code, key, kLetterCodeChars, "Folders");
}

int pick_letter(char* letter_code) {
    const uint16_t kind = ask_list_kind();
    if (kind == keys::kEsc) return 0;
    // The list starts at "L" and the value: all letters, or those whose
    // code begins with the folder's (the value, trimmed, bounds the list).
    char value[kLetterCodeChars + 1] = "      ";
    std::string title = "Letters";
    if (kind == 'B') {
        uint16_t key = 0;
        char folder[kLetterCodeChars + 1] = "      ";
        pick_letter_folder(folder, &key);
        if (key != keys::kEnter) return 0;
        std::memcpy(value, folder, kLetterCodeChars);
        title = "Letters Folder";
    }
    const char prefix[2] = {static_cast<char>(DefinitionKind::Letter), '\0'};
    const ListDescriptor letters = make_list_descriptor("P5.DAT", prefix, kTitleOffset, kTitleWidth);
    uint16_t key = 0;
    pick_from_list(&letters, value, &key, kLetterCodeChars, title.c_str());
    if (key != keys::kEnter) return 0;
    std::memcpy(letter_code, value, kLetterCodeChars);
    return 1;
}

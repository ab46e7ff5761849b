// Choosing a letter for a contact's automatic letter: by its name from all
// letter headers of P5.DAT, or by folder (code table '8' of P3.DAT) from
// the letters whose code begins with the folder's.
#pragma once

#include <cstdint>

constexpr int kLetterCodeChars = 6;

// The small menu "A. List letters by Letter Name" / "B. ... by Folders",
// then the lists. A chosen code goes into letter_code (6 characters); 1
// when one was chosen, 0 after Esc or without a choice.
int pick_letter(char* letter_code);

// The list of folders into folder_code (6 characters, blank-padded); the
// list's ending key goes into *key: 13 when a folder was chosen, else 0.
void pick_letter_folder(char* folder_code, uint16_t* key);

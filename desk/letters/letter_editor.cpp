// The letter editor's loop.
#include "desk/letters/letter_editor.h"

#include "platform/keyboard/key_codes.h"

uint16_t run_letter_editor(LetterDefinition&, int, int, int, const FieldDictionary&, int) { return keys::kEsc; }

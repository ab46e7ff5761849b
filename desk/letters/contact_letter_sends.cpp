// Placeholder sends until the one-contact print, fax and merges are in:
// each says so on the message line and sends nothing.
#include "desk/letters/contact_letter_sends.h"

#include "lib/messages/messages.h"

namespace {

bool not_yet() {
    show_message_box(kMsgPlainText, "Sending one letter is not available in this build");
    return false;
}

}  // namespace

bool print_letter_builtin(const ContactRecord&, const LetterDefinition&, FieldDictionary&, int, int) { return not_yet(); }
bool fax_letter_builtin(const ContactRecord&, const LetterDefinition&, FieldDictionary&, int, int) { return not_yet(); }
bool print_letter_merge_doc(const ContactRecord&, const LetterDefinition&, int, FieldDictionary&, int, int) {
    return not_yet();
}
bool print_letter_merge_codes(const ContactRecord&, const LetterDefinition&, int, FieldDictionary&, int, int) {
    return not_yet();
}
bool print_letter_merge_dot(const ContactRecord&, const LetterDefinition&, int, FieldDictionary&, int, int) {
    return not_yet();
}
bool fax_letter_merge_doc(const ContactRecord&, const LetterDefinition&, int, FieldDictionary&, int, int) {
    return not_yet();
}
bool fax_letter_merge_codes(const ContactRecord&, const LetterDefinition&, int, FieldDictionary&, int, int) {
    return not_yet();
}
bool fax_letter_merge_dot(const ContactRecord&, const LetterDefinition&, int, FieldDictionary&, int, int) {
    return not_yet();
}

// Building the dial command from the dial-type table, and cutting it into
// pieces. Each appended part contributes only its characters from code 33
// to 127, so blanks fall away while dashes and parentheses are sent.
#include "desk/phone/dial_string.h"

#include <cstring>

#include "lib/edit/line_editor.h"

namespace {

// Equals a cut piece at full length, 35 characters plus the two of ";\r". A command of exactly 37
// therefore goes out whole, with the ending it already has.
constexpr size_t kLongestPiece = 37;
constexpr size_t kPieceChars = 35;
constexpr size_t kKeptHead = 4;   // "ATD" and the mode character

// kEnd has to stay first, with value 0: the slots a rule leaves out of its six parts are
// zero-filled, so they read as kEnd and add nothing.
enum class DialPart {
    kEnd,
    kOne,            // the digit 1
    kOneWithAccess,  // the digit 1 when the access number's first 3 are not blank
    kLocal,          // 'I': the whole number; 'P': the 7 after the area code
    kNumber,         // 'I': the whole number; 'P': the first 10
    kAccess,
    kCard,
    kSuffix,
    kPrefix1,
    kPrefix2,
};

struct DialRule {
    char type;
    bool keeps_mode;
    DialPart parts[6];
};

// Type '7' has no parts, so it yields just "ATD", the mode and ";\r". It is known but not askable,
// so a record may carry it while the question does not accept it.
constexpr DialRule kDialRules[] = {
    {'1', true, {DialPart::kLocal}},
    {'2', true, {DialPart::kOne, DialPart::kLocal}},
    {'3', true, {DialPart::kOne, DialPart::kNumber}},
    {'4', true, {DialPart::kOneWithAccess, DialPart::kAccess, DialPart::kCard, DialPart::kNumber, DialPart::kSuffix}},
    {'5', false, {DialPart::kPrefix1, DialPart::kNumber}},
    {'6', false, {DialPart::kPrefix2, DialPart::kNumber}},
    {'7', true, {}},
};

const DialRule* rule_of(char type) {
    for (const DialRule& r : kDialRules)
        if (r.type == type) return &r;
    return nullptr;
}

// The characters of a field that a modem is sent.
std::string dialled(const char* field, size_t width) {
    std::string out;
    // Stops at a zero byte or at the width, so a field filled to its last character needs no
    // terminator. "(212) 555-1234" comes out as "(212)555-1234".
    for (size_t i = 0; i < width && field[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 33 && c <= 127) out += static_cast<char>(c);
    }
    return out;
}

template <size_t N>
std::string dialled(const char (&field)[N]) {
    return dialled(field, N);
}

}  // namespace

// Text and flags grow by the same count, which keeps each flag at its character's index. Code that
// builds either string directly must keep them equally long.
void DialString::append(const std::string& part, bool is_secret) {
    text += part;
    secret.append(part.size(), is_secret ? '1' : '0');
}

std::string DialString::shown() const {
    std::string out = text;
    for (size_t i = 0; i < out.size() && i < secret.size(); ++i)
        if (secret[i] == '1') out[i] = '*';
    return out;
}

bool is_askable_dial_type(char type) { return type >= '1' && type <= '6'; }
bool is_known_dial_type(char type) { return rule_of(type) != nullptr; }

DialString build_dial_string(const RepRecord& rep, const char* number, char kind, char dial_type) {
    DialString s;
    s.append("ATD");
    const DialRule* rule = rule_of(dial_type);
    // An unknown type gets the mode too; only the rules for '5' and '6' go without it.
    if (rule == nullptr || rule->keeps_mode)
        s.append(is_blank(rep.dial_mode, sizeof rep.dial_mode) ? std::string("T") : dialled(rep.dial_mode));
    const bool international = kind == kPhoneKindInternational;
    if (rule != nullptr) {
        for (DialPart part : rule->parts) {
            switch (part) {
                case DialPart::kEnd: break;
                case DialPart::kOne: s.append("1"); break;
                case DialPart::kOneWithAccess:
                    if (!is_blank(rep.access_number, 3)) s.append("1");
                    break;
                case DialPart::kLocal:
                    // With "2125551234" of kind 'P', type '1' dials 5551234 and type '2' dials
                    // 15551234.
                    s.append(international ? dialled(number, kPhoneChars) : dialled(number + 3, 7));
                    break;
                case DialPart::kNumber: s.append(dialled(number, international ? kPhoneChars : 10)); break;
                case DialPart::kAccess: s.append(dialled(rep.access_number)); break;
                // The flags are counted after blanks have dropped out, so they cover just the card
                // characters really sent.
                case DialPart::kCard: s.append(dialled(rep.card_number), true); break;
                case DialPart::kSuffix: s.append(dialled(rep.dial_suffix)); break;
                case DialPart::kPrefix1: s.append(dialled(rep.dial_prefix_1)); break;
                case DialPart::kPrefix2: s.append(dialled(rep.dial_prefix_2)); break;
            }
        }
    }
    // The semicolon keeps a Hayes modem in command mode after dialling, so that it can take a
    // further piece or the hang-up.
    s.append(";\r");
    return s;
}

std::vector<DialString> dial_pieces(const DialString& whole) {
    std::vector<DialString> pieces;
    DialString rest = whole;
    // Each pass takes 35 characters off and puts 4 back, so the rest shrinks by 31: 80 becomes 49,
    // then 18, making three pieces.
    while (rest.text.size() > kLongestPiece) {
        DialString piece;
        piece.text = rest.text.substr(0, kPieceChars);
        piece.secret = rest.secret.substr(0, kPieceChars);
        piece.append(";\r");
        pieces.push_back(piece);
        DialString next;
        next.text = rest.text.substr(0, kKeptHead);
        // The flags are cut at the same places as the text, so card digits stay marked in later
        // pieces.
        next.secret = rest.secret.substr(0, kKeptHead);
        if (next.text[kKeptHead - 1] == 'P') next.text[kKeptHead - 1] = 'T';
        next.text += rest.text.substr(kPieceChars);
        next.secret += rest.secret.substr(kPieceChars);
        rest = next;
    }
    pieces.push_back(rest);
    return pieces;
}

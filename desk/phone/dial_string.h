// The modem's dial command for one number: "ATD", the rep's dial mode and
// the number parts that the record's dial type calls for, then ";\r"; and
// its division into the pieces a modem's command line takes. The calling
// card's digits are marked, so that nothing shows them on the screen.
#pragma once

#include <string>
#include <vector>

#include "lib/records/code_record.h"

constexpr size_t kPhoneChars = 20;
constexpr char kPhoneKindNational = 'P';
constexpr char kPhoneKindInternational = 'I';

struct DialString {
    std::string text;
    std::string secret;   // one flag a character: '1' where the calling card's number stands

    void append(const std::string& part, bool is_secret = false);
    // The text as the screen may show it: the card's characters as '*'.
    std::string shown() const;
};

// The dial command for a number (its 20 characters) of kind 'P' or 'I'
// and a dial type '1' to '7'. A type of no known rule gives "ATD", the
// mode and ";\r". It is never cut: a calling-card string with every field
// full goes out in pieces like any long one.
DialString build_dial_string(const RepRecord& rep, const char* number, char kind, char dial_type);

// The pieces to send: while more than 37 characters are left, the first 35
// followed by ";\r"; every later piece starts again with "ATD" and the
// mode character (a pulse mode 'P' becomes tone 'T'). The last piece is
// what is left.
std::vector<DialString> dial_pieces(const DialString& whole);

// The dial types a user may choose at the dial-type question.
bool is_askable_dial_type(char type);
// The dial types dialled without asking.
bool is_known_dial_type(char type);

// The dial string, the fax name, the command-line filler and the fax
// batch's life: written as a private work file (it may hold a rep's
// calling-card number), run by the batch runner, never through a shell,
// and deleted however the run ends.
#include "letters/fax_batch.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "letters/letter_messages.h"
#include "letters/work_files.h"
#include "lib/settings/national_style.h"
#include "lib/dos/run_dos_command.h"
#include "lib/fatal/file_error.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/path_mapping.h"

namespace {

// Turns a contact and the fax settings into a batch file, runs it and deletes it.
// build_fax_dial_string and fax_name reduce the contact's texts to plain characters;
// write_fax_batch inserts what it is handed without filtering it again, so callers have to pass
// the reduced forms. It has fax_batch_text build the whole text through fill_fax_command before a
// file is created, so a refused line leaves nothing on disk.
constexpr size_t kDialStringLimit = 60;
constexpr char kDialCharacters[] = "0123456789*#,+";

struct Placeholder {
    const char* text;
    // Also the index into the values array of fill_fax_command, so the two orders must agree.
    int which;   // 0 document, 1 number, 2 name
};
constexpr Placeholder kPlaceholders[] = {{"[doc]", 0}, {"[fax]", 1}, {"[name]", 2}};

// The field need not end in a NUL: at most n characters are looked at.
std::string trimmed(const char* text, size_t n) { return std::string(field_text(text, strnlen(text, n))); }

// The limit of 128 keeps out accented letters that isalnum may accept in some locales; the
// unsigned cast keeps its argument in range.
bool name_character(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 128 && (std::isalnum(u) || c == '-' || c == '.' || c == '_');
}

// The number dialled after the prefixes: 10 characters, all 20 with EUROPHON.
void append_number(std::string& dial, const char* fax) { append_nonblank_chars(dial, fax, europhon_set() ? 20 : 10); }

// For a fax number 2125550100 without EUROPHON, type '1' gives 5550100, type '2' 15550100 and type
// '3' 12125550100. Types '4' to '6' put the rep's own numbers around the contact's. Punctuation is
// still in the result; the caller filters it.
std::string dialled(const ContactRecord& c, const RepRecord& rep) {
    std::string dial;
    switch (c.dial_type) {
    case '2': dial += '1'; [[fallthrough]];
    case '1':
        if (europhon_set()) append_nonblank_chars(dial, c.fax, 20);
        else append_nonblank_chars(dial, c.fax + 3, 7);
        break;
    case '3':
        dial += '1';
        append_number(dial, c.fax);
        break;
    case '4':
        // The '1' belongs to the access number, so a rep without one starts with the card number.
        if (!field_is_blank(rep.access_number, 3)) dial += '1';
        append_nonblank_chars(dial, rep.access_number, sizeof rep.access_number);
        append_nonblank_chars(dial, rep.card_number, sizeof rep.card_number);
        append_number(dial, c.fax);
        append_nonblank_chars(dial, rep.dial_suffix, sizeof rep.dial_suffix);
        break;
    case '5':
        append_nonblank_chars(dial, rep.dial_prefix_1, sizeof rep.dial_prefix_1);
        append_number(dial, c.fax);
        break;
    case '6':
        append_nonblank_chars(dial, rep.dial_prefix_2, sizeof rep.dial_prefix_2);
        append_number(dial, c.fax);
        break;
    default: break;
    }
    return dial;
}

}  // namespace

void append_nonblank_chars(std::string& text, const char* field, size_t length) {
    // The length counts positions read, not characters kept, so blanks inside a field use up part
    // of it.
    for (size_t i = 0; i < length && field[i] != '\0'; ++i)
        if (static_cast<unsigned char>(field[i]) > ' ') text += field[i];
}

std::string build_fax_dial_string(const ContactRecord& c, int code_handle) {
    RepRecord rep;
    // Blank rep fields add nothing to the number, so a contact whose rep is not found is still
    // dialled. The read goes into a separate record to keep these blanks intact when it fails.
    std::memset(&rep, ' ', sizeof rep);
    const std::string initials = trimmed(c.owner, 3);
    if (code_handle != 0) {
        RepRecord found{};
        if (check_file_error("read", code_handle, read_code(code_handle, static_cast<char>(CodeTable::AccountReps),
                                                            initials, found)) == 0)
            rep = found;
    }
    // Without a character of the fax number to dial there is nothing to dial.
    std::string number;
    // The whole fax field is tested here, before the dial type adds digits of its own: a prefix or
    // card number alone must not count as a number to dial.
    append_nonblank_chars(number, c.fax, sizeof c.fax);
    if (number.find_first_of("0123456789") == std::string::npos) return std::string();
    std::string dial;
    // No NUL can arrive here, as append_nonblank_chars drops it; strchr would otherwise find it at
    // the end of the table and keep it.
    for (char ch : dialled(c, rep))
        if (std::strchr(kDialCharacters, ch) != nullptr) dial += ch;
    // Cut after the filter, so dropped punctuation takes no room.
    if (dial.size() > kDialStringLimit) dial.resize(kDialStringLimit);
    return dial;
}

std::string fax_name(const ContactRecord& c) {
    // The replacement is byte for byte, so the length stays: "A & B Co." becomes "A---B-Co.". With
    // both names blank the result is empty.
    std::string name = trimmed(c.address_block.company_name, sizeof c.address_block.company_name);
    if (name.empty()) name = trimmed(c.last_name, sizeof c.last_name);
    for (char& ch : name)
        if (!name_character(ch)) ch = '-';
    // The fax program would read a leading '-' as an option.
    if (!name.empty() && name[0] == '-') name[0] = 'X';
    return name;
}

// A '"' inside the path is not escaped; fax_batch_text and write_fax_batch refuse such paths
// themselves.
std::string batch_word(const std::string& path) {
    if (path.find_first_of(" \t<>") == std::string::npos) return path;
    return '"' + path + '"';
}

std::string fill_fax_command(const char* line, const std::string& document, const std::string& dial,
                             const std::string& name) {
    const std::string word = batch_word(document);
    const std::string* values[] = {&word, &dial, &name};
    const std::string text(line, strnlen(line, kFaxCommandWidth));
    std::string out;
    // One pass from left to right: inserted values are not scanned again, so a path containing
    // "[fax]" stays as it is.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const Placeholder& p : kPlaceholders) {
            const size_t n = std::strlen(p.text);
            if (text.compare(i, n, p.text) != 0) continue;
            // Inside quotes the line's writer already made the path one word.
            const bool quoted = std::count(out.begin(), out.end(), '"') % 2 == 1;
            // An odd count of quotes so far means one is open. A path quoted by batch_word adds
            // two and leaves the count's parity unchanged for later placeholders.
            out += p.which == 0 && quoted ? document : *values[p.which];
            i += n;
            replaced = true;
            break;
        }
        if (replaced) continue;
        // A single '%' does not match and is copied below as text.
        if (text.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 2;
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::string fax_batch_path() {
    // The id "A C" gives FAXAXC.BAT, and a blank one FAX.BAT.
    std::string id = trimmed(run_settings().user_code, 3);
    for (char& c : id)
        if (c == ' ') c = 'X';
    std::string directory = dos::current_directory();
    if (!directory.empty() && directory.back() != '\\') directory += '\\';
    return directory + "FAX" + id + ".BAT";
}

bool fax_batch_text(const std::string& document, const std::string& dial, const std::string& name,
                    const FaxSettings& settings, std::string& out) {
    if (document.find('"') != std::string::npos) {
        letter_note(("A fax document's path cannot hold a '\"': " + document).c_str());
        return false;
    }
    out = "@echo off\r\ncls\r\n";
    for (const auto& line : settings.command_lines) {
        if (field_is_blank(line, kFaxCommandWidth)) continue;
        const std::string expanded = fill_fax_command(line, document, dial, name);
        // The longest line accepted has 199 characters, CR LF not counted. On a refusal the output
        // holds the lines before it and must not be used.
        if (expanded.size() >= kFaxLineRoom) {
            letter_note(("A fax command line would be longer than a command line may be: " +
                         expanded.substr(0, 40) + "...").c_str());
            return false;
        }
        out += expanded + "\r\n";
    }
    return true;
}

int write_fax_batch(const std::string& document, const std::string& dial, const std::string& name,
                    const FaxSettings& settings, FaxRunner runner) {
    const std::string path = fax_batch_path();
    const std::string command = batch_word(path);
    // The room is compared with the quoted command: a path of 79 characters with a blank in it
    // comes to 81 and is refused where 80 are allowed.
    const size_t room = runner == FaxRunner::kTaskrun ? kDosCommandChars : kCompdeskDosCommandChars;
    if (command.size() > room) {
        letter_note(("The fax batch's path is longer than a command line may be: " + path).c_str());
        return kFaxBatchTooLong;
    }
    if (path.find('"') != std::string::npos) {
        letter_note(("The fax batch's path cannot hold a '\"': " + path).c_str());
        return kFaxBatchNotWritten;
    }
    std::string text;
    if (!fax_batch_text(document, dial, name, settings, text)) return kFaxBatchTooLong;
    WorkFile batch;
    if (batch.create(path, true) < 0 || !batch.write_all(text)) {
        letter_note(("The fax batch cannot be written: " + path).c_str());
        return kFaxBatchNotWritten;
    }
    // The descriptor is closed before the runner opens the batch by its path. The file is removed
    // before the result is looked at, so a batch that could not start is deleted too.
    batch.close_fd();
    const int ran = runner == FaxRunner::kTaskrun ? run_dos_command(command.c_str(), "")
                                                  : run_dos_command(command.c_str(), "", 0);
    batch.remove();
    return ran == kDosCommandDone ? kFaxBatchRan : kFaxBatchNotStarted;
}

// Handing a fax document to the fax program: the number to dial built from
// the contact's fax number, dial type and account rep, the name the fax is
// sent under, and the batch file made from the fax settings' command lines,
// run through the DOS-command runner and deleted. Used by the FAX LETTER
// step and the desk's faxes. Contact texts reach the batch only as plain
// words: a name keeps letters, digits, '-', '.' and '_', a number only
// digits and dialling characters.
#pragma once

#include <cstddef>
#include <string>

#include "letters/letter_records.h"
#include "lib/records/contact_record.h"

// Each expanded command line is held in 200 bytes.
constexpr size_t kFaxLineRoom = 200;

// Appends the characters of the field above blank (codes above 32).
void append_nonblank_chars(std::string& text, const char* field, size_t length);

// The dial string (at most 60 characters) by the contact's dial type and
// the rep whose initials its owner code holds (P3.DAT of `code_handle`),
// reduced to digits and "*#,+"; empty when the fax number holds no digit
// (or the dial type dials nothing).
std::string build_fax_dial_string(const ContactRecord& contact, int code_handle);

// The company name, or the last name when it is blank, every character
// other than a letter, digit, '-', '.' or '_' turned into '-'; a leading
// '-' becomes 'X', so that the name is never read as an option.
std::string fax_name(const ContactRecord& contact);

// A path as one word of a batch line: in double quotes when it holds a
// blank, a tab, '<' or '>'.
std::string batch_word(const std::string& path);

// One 50-character command line with "[doc]", "[fax]" and "[name]"
// replaced and "%%" made "%"; every other character is text. The document
// path is one word (batch_word) unless the line has it in quotes already.
std::string fill_fax_command(const char* line, const std::string& document, const std::string& dial,
                             const std::string& name);

// "FAX" and the user's id (trailing blanks removed, inner ones 'X') with
// ".BAT", in the current directory.
std::string fax_batch_path();

// The command runner a fax batch goes through.
enum class FaxRunner {
    kTaskrun,    // run_dos_command (command, directory), 80 characters
    kCompdesk,   // run_dos_command (command, directory, 0), 66 characters
};

// Why a batch was not run.
constexpr int kFaxBatchRan = 0;            // run, or written and deleted unrun (DOS commands not allowed)
constexpr int kFaxBatchTooLong = 1;        // a command longer than the command line allows (or a
                                           // document path with a '"', which no batch word holds)
constexpr int kFaxBatchNotWritten = 2;     // the batch file could not be made (or a path holds a '"')
constexpr int kFaxBatchNotStarted = 3;     // written, but the command runner could not start it

// Writes the batch (CR LF lines: "@echo off", "cls", the command lines
// that are not blank), runs it by its whole path (one word, quoted where
// it holds a blank: the batch runner takes it, never a shell) and deletes it. A batch
// path or an expanded line beyond its room is refused with a note.
int write_fax_batch(const std::string& document, const std::string& dial, const std::string& name,
                    const FaxSettings& settings, FaxRunner runner = FaxRunner::kTaskrun);

// The batch's bytes into `out`; false (with a note) when an expanded line
// is beyond its room.
bool fax_batch_text(const std::string& document, const std::string& dial, const std::string& name,
                    const FaxSettings& settings, std::string& out);

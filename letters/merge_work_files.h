// The work files of a word-processor merge and the batch that runs it:
// the MERGE<id> names in the current directory, the word processor's
// path split into directory and name, the batch lines of each method, the
// RUN-WP.MAC and FAX-WP.MAC templates filled, the word processor's setup
// saved and put back around a fax merge, the batch run through the batch
// runner and every work file removed however the run ends (they are
// private: exclusive 0600 creates, see work_files.h).
#pragma once

#include <string>
#include <vector>

#include "letters/fax_batch.h"
#include "letters/work_files.h"

// Which lines a batch has.
enum class MergeBatch {
    kDoc,        // kind 1
    kCodes,      // kinds 2, 3, 5, LETTER and AUTO LTR
    kFaxCodes,   // kinds 2, 3, 5, FAX LETTER
    kDot,        // kind 4
};

// The word processor of the system parameters, split at its last backslash.
struct WordProcessorProgram {
    std::string directory;   // empty without a backslash
    std::string name;
};
WordProcessorProgram split_program_path(const char* field, size_t width = 30);

// One merge's names and files. The paths are DOS paths in the current
// directory; `*_word` is how a batch line names the file.
struct MergeWork {
    std::string directory;   // the current directory as DOS reports it
    std::string base;        // "MERGE" and the user's id, blanks made 'X'
    std::string data, document, macro, batch;   // full DOS paths
    std::string data_named;  // the data file as the word processor is handed it
    std::string macro_named; // the macro as the "run-wp" line names it
    WorkFile data_file, document_file, macro_file, batch_file, fax_document;
    // Removes every file of the merge (the fax document too).
    void remove_all();
};

// Names the files of a merge for the user; `bare` names the data file
// and the macro of a kinds 2, 3, 5 LETTER merge without their directory
// in the batch. false (with a note) when the batch could not be run by
// its path (longer than a command line, or holding a '"').
bool name_merge_work(MergeWork& work, bool bare);

// Creates the file (a stale one of a killed run of this user replaced);
// false with a note naming it.
bool create_work_file(WorkFile& file, const std::string& path);
// Writes the bytes; false with a note (a full disk) when they did not all go.
bool write_work_bytes(WorkFile& file, const std::string& bytes);

// The batch's bytes (CR LF lines). fax_lines: the expanded fax command
// lines of a fax merge.
std::string merge_batch_text(MergeBatch kind, const MergeWork& work, const WordProcessorProgram& program,
                             const std::vector<std::string>& fax_lines = {});

// The first line of the template (RUN-WP.MAC or FAX-WP.MAC in the current
// directory) filled with the user's id when it asks for one ("%3.3s",
// its first conversion) and the paths for its "%s" conversions. Only
// "%3.3s", "%s" and "%%" are conversions; any other '%' stays as text, so
// a template can never read more than it is given. false (with a note)
// when the template cannot be read.
bool fill_macro_template(const char* template_name, const std::vector<std::string>& paths, std::string* macro);
// The same over the template's bytes.
std::string fill_macro_line(const std::string& template_bytes, const std::vector<std::string>& paths);

// Runs the batch through the DOS-command runner (taskrun's form, or the
// desk's with the record manager left running). false when DOS commands
// are not allowed, or it could not be started or a program of it could
// not be found: what it should have merged was not.
bool run_merge_batch(const MergeWork& work, FaxRunner runner = FaxRunner::kTaskrun);

// A whole file of the current directory or a letter's document, read as
// bytes; false when it cannot be read.
bool read_whole_file(const std::string& dos_path, std::string* bytes);

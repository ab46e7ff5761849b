// Naming, writing, running and removing a merge's work files. Every path
// a batch line holds is one word of the batch runner (quoted when it
// holds a blank); a batch that could not be run by its path is refused
// before anything is written.
#include "letters/merge_work_files.h"

#include <cstring>

#include "letters/fax_batch.h"
#include "letters/letter_messages.h"
#include "lib/dos/run_dos_command.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/environment.h"
#include "platform/dos/file_system.h"
#include "platform/dos/path_mapping.h"
#include "platform/dos/plain_file.h"

namespace {

// Prepares and runs the batch that hands a merge to the word processor. name_merge_work comes
// first, because it fills the MergeWork paths that the batch text and the run read later. The work
// files are created and written through thin wrappers that add a note to a failure, and the macro
// is filled from the first line of a template. run_merge_batch then starts the batch by its path,
// and remove_all clears up.
constexpr size_t kTemplateLine = 399;
constexpr size_t kMaxDocumentBytes = 64u << 20;

// The field may fill its whole width without a NUL, so strnlen bounds the read at n.
std::string trimmed(const char* text, size_t n) {
    std::string s(text, strnlen(text, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The user's id, trailing blanks removed and inner ones made 'X'.
std::string user_part() {
    std::string id = trimmed(run_settings().user_code, 3);
    for (char& c : id)
        if (c == ' ') c = 'X';
    return id;
}

// A root such as "C:\" already ends in a backslash and gets no second one.
std::string in_directory(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory + (directory.back() == '\\' ? "" : "\\") + name;
}

void note(const std::string& text) { letter_note(text.c_str()); }

// The setup files' copy lines of a fax merge: those that exist now, in
// the current directory.
void setup_lines(std::string& out, const MergeWork& work, const char* from, const char* to) {
    // The answers file is named by its full path because the batch has changed to the program's
    // directory before these lines run.
    const std::string answers = batch_word(in_directory(work.directory, "all"));
    const std::string names[] = {std::string("setup\\wp{wp}.") + from, "setup\\wp" + user_part() + "}." + from};
    for (const std::string& name : names)
        if (dos::path_exists(in_directory(work.directory, name)))
            out += "copy " + batch_word(name) + " setup\\*." + to + " <" + answers + " >NUL\r\n";
}

}  // namespace

WordProcessorProgram split_program_path(const char* field, size_t width) {
    const std::string path = trimmed(field, width);
    WordProcessorProgram p;
    // "C:\WP51\WP" splits into "C:\WP51" and "WP". Without a backslash the directory stays empty,
    // and merge_batch_text then writes no drive or cd line.
    const size_t cut = path.rfind('\\');
    if (cut == std::string::npos) {
        p.name = path;
    } else {
        p.directory = path.substr(0, cut);
        p.name = path.substr(cut + 1);
    }
    return p;
}

void MergeWork::remove_all() {
    // WorkFile::remove closes the descriptor before deleting and deletes nothing when it holds no
    // path, so this can follow a merge that stopped half way, or be called twice.
    data_file.remove();
    document_file.remove();
    macro_file.remove();
    batch_file.remove();
    fax_document.remove();
}

bool name_merge_work(MergeWork& work, bool bare) {
    work.directory = dos::current_directory();
    // Five letters and at most three from the user's code stay within the eight characters of a
    // DOS file name: "A B" gives MERGEAXB.
    work.base = "MERGE" + user_part();
    work.data = in_directory(work.directory, work.base + ".DAT");
    work.document = in_directory(work.directory, work.base + ".DOC");
    work.macro = in_directory(work.directory, work.base + ".MAC");
    work.batch = in_directory(work.directory, work.base + ".BAT");
    work.data_named = work.data;
    // The run-wp line stands before the batch's cd, so a bare macro name is still looked for in
    // the directory the batch starts in.
    work.macro_named = bare ? work.base + ".MAC" : work.macro;
    // A '"' inside a path would end the quoting that batch_word puts round a path with a blank.
    if (work.directory.find('"') != std::string::npos) {
        note("The merge files' directory cannot hold a '\"': " + work.directory);
        return false;
    }
    // The quoted word is measured, not the bare path, since run_merge_batch passes that same word
    // as its command.
    if (batch_word(work.batch).size() > kDosCommandChars) {
        note("The merge batch's path is longer than a command line may be: " + work.batch);
        return false;
    }
    return true;
}

bool create_work_file(WorkFile& file, const std::string& path) {
    if (file.create(path, true) >= 0) return true;
    note("A merge work file cannot be made: " + path);
    return false;
}

bool write_work_bytes(WorkFile& file, const std::string& bytes) {
    if (file.write_all(bytes)) return true;
    note("A merge work file cannot be written (is the disk full?): " + file.path());
    return false;
}

std::string merge_batch_text(MergeBatch kind, const MergeWork& work, const WordProcessorProgram& program,
                             const std::vector<std::string>& fax_lines) {
    const bool fax = kind == MergeBatch::kFaxCodes;
    std::string out;
    if (!dos::environment_has("WPTEST")) out += "@echo off\r\n";
    if (kind == MergeBatch::kDoc) out += "run-wp run-wp.mac\r\n";
    else if (kind != MergeBatch::kDot) out += "run-wp " + batch_word(work.macro_named) + "\r\n";
    if (!program.directory.empty()) {
        // In DOS, cd does not switch the current drive, so "C:\WP51" needs the line "C:" before
        // its cd.
        out += program.directory.substr(0, 2) + "\r\n";
        out += "cd " + batch_word(program.directory) + "\r\n";
        if (fax) setup_lines(out, work, "set", "__s");
    }
    if (kind == MergeBatch::kDoc) out += program.name + " " + batch_word(work.document) + "\r\n";
    else if (kind == MergeBatch::kDot) out += program.name + " " + batch_word(work.document) + " /m /x\r\n";
    else out += program.name + "\r\n";
    if (fax && !program.directory.empty()) setup_lines(out, work, "__s", "set");
    // Goes with the run-wp line: kDot has neither. The full path is needed because the cd may have
    // left the work directory.
    if (kind != MergeBatch::kDot) out += batch_word(in_directory(work.directory, "FREE-RUN")) + "\r\n";
    for (const std::string& line : fax_lines) out += line + "\r\n";
    return out;
}

std::string fill_macro_line(const std::string& template_bytes, const std::vector<std::string>& paths) {
    std::string line = template_bytes.substr(0, template_bytes.find('\n'));
    // A line of 500 characters is cut to 399 and gets no line end back, so the pop_back below
    // leaves 398.
    if (line.size() > kTemplateLine) line.resize(kTemplateLine);
    else if (template_bytes.find('\n') != std::string::npos) line += '\n';
    // fgets keeps the line end, which is then dropped; a last line without one loses its last character.
    if (!line.empty()) line.pop_back();
    // A template with CR LF line ends still has its CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first "%3.3s" is replaced; a later one stays as text.
    const size_t asks_user = line.find("%3.3s");
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // Tested first so that an escaped percent is used up whole: "%%3.3s" comes out as "%3.3s"
        // and not as the user's id.
        if (line.compare(i, 2, "%%") == 0) {
            out += '%';
            ++i;
        } else if (i == asks_user) {
            // Inner and trailing blanks stay here, unlike in the file names. The conversion is
            // five characters long: four are skipped here and the loop's own step takes the fifth.
            out += std::string(run_settings().user_code, strnlen(run_settings().user_code, 3));
            i += 4;
        } else if (line.compare(i, 2, "%s") == 0) {
            // Paths are used in order; a "%s" beyond the last one becomes nothing, and spare paths
            // are ignored.
            if (next < paths.size()) out += paths[next++];
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}

bool fill_macro_template(const char* template_name, const std::vector<std::string>& paths, std::string* macro) {
    std::string bytes;
    // An empty template counts as unreadable, and *macro is left as it was.
    if (dos::read_text_file(template_name, &bytes, 1u << 20) != dos::TextFileRead::kRead || bytes.empty()) {
        note(std::string("The macro template cannot be read: ") + template_name);
        return false;
    }
    *macro = fill_macro_line(bytes, paths);
    return true;
}

bool run_merge_batch(const MergeWork& work, FaxRunner runner) {
    // Nothing would run: the letters would count as merged without being so.
    if (!run_settings().dos_commands_allowed) {
        note("DOS commands are not allowed: the word processor's batch is not run");
        return false;
    }
    const std::string command = batch_word(work.batch);
    if (runner == FaxRunner::kCompdesk) return run_dos_command(command.c_str(), "", 0) == kDosCommandDone;
    return run_dos_command(command.c_str(), "") == kDosCommandDone;
}

bool read_whole_file(const std::string& dos_path, std::string* bytes) {
    return dos::read_binary_file(dos_path, bytes, kMaxDocumentBytes) == dos::TextFileRead::kRead;
}

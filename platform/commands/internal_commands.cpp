// The internal-command table and each command's Linux counterpart, done
// with the file system calls themselves so that no argument is ever read
// by a shell. DOS switches ("/P", "/Y", "/W") are accepted and ignored.
#include "platform/commands/internal_commands.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/commands/dos_wildcard.h"
#include "platform/console/console.h"
#include "platform/dos/path_mapping.h"

namespace dos {
namespace {

using Args = std::vector<std::string>;
using Handler = int (*)(const Args& args, FILE* out);

// Declared ahead of the table because kCommands takes their addresses; the definitions follow the
// helpers they use.
int run_cls(const Args&, FILE*);
int run_del(const Args&, FILE*);
int run_copy(const Args&, FILE*);
int run_ren(const Args&, FILE*);
int run_type(const Args&, FILE*);
int run_dir(const Args&, FILE*);
int run_cd(const Args&, FILE*);

// One row pairs a DOS name with its handler. Two names may share a handler, as DEL and ERASE do,
// and lookup hands back a pointer into the table, so callers own nothing.
struct InternalCommand {
    const char* name;
    Handler run;
};

// The one table. A drive change ("D:") is the entry with an empty name.
constexpr InternalCommand kCommands[] = {
    {"CLS", run_cls},    {"DEL", run_del},   {"ERASE", run_del}, {"COPY", run_copy},
    {"REN", run_ren},    {"RENAME", run_ren}, {"TYPE", run_type}, {"DIR", run_dir},
    {"CD", run_cd},      {"CHDIR", run_cd},
};

// Kept outside kCommands since it takes a letter, not Args; run_internal_command reaches it
// through is_drive_change.
int change_drive(char letter, FILE* out);

bool is_drive_word(const std::string& w) {
    return w.size() == 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]));
}

// The table entry for the line and the arguments (switches dropped).
const InternalCommand* lookup(const CommandLine& line, Args* args) {
    if (line.words.empty()) return nullptr;
    const std::string& first = line.words[0];
    // Splits the first word after its leading letters, because DOS let an argument follow the name
    // without a space. "CD.." gives the name "CD" and the glued rest "..", while "COPY2" stops at
    // a character that is not a separator and is refused.
    size_t letters = 0;
    while (letters < first.size() && std::isalpha(static_cast<unsigned char>(first[letters]))) ++letters;
    const bool glued = letters < first.size() && std::strchr("\\./", first[letters]) != nullptr;
    if (letters != first.size() && !glued) return nullptr;
    const std::string name = first.substr(0, letters);
    for (const InternalCommand& c : kCommands) {
        if (strcasecmp(c.name, name.c_str()) != 0) continue;
        // A null args asks only whether the command exists, which is how is_internal_command calls
        // it. The glued rest goes in before the other words, so "CD\SETUP" yields "\SETUP" as
        // args[0], but the rest of "DIR/W" is dropped if is_switch accepts it.
        if (args) {
            args->clear();
            if (glued && !is_switch(first.substr(letters))) args->push_back(first.substr(letters));
            for (size_t i = 1; i < line.words.size(); ++i)
                if (!is_switch(line.words[i])) args->push_back(line.words[i]);
        }
        return &c;
    }
    return nullptr;
}

// Only a line of exactly one word counts. lookup could not match "D:" itself, as the colon is not
// among its separators.
bool is_drive_change(const CommandLine& line) { return line.words.size() == 1 && is_drive_word(line.words[0]); }

std::string file_name_of(const std::string& path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares device and inode instead of the text, so two spellings of a path, or a link and its
// target, count as one file. A destination that does not exist yet fails stat and gives false.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies from the start of the source to wherever the open stream stands and leaves that stream
// open, so run_copy can call it repeatedly to join sources.
bool append_file(const std::string& from, FILE* to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        if (std::fwrite(buf, 1, n, to) != n) ok = false;
    std::fclose(in);
    return ok;
}

bool copy_file(const std::string& from, const std::string& to) {
    FILE* out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = append_file(from, out);
    // The close comes first in the test so that the stream is closed even after a failed copy. It
    // also flushes the buffer, so a disk that fills up only at this point still makes the copy
    // fail.
    return std::fclose(out) == 0 && ok;
}

int run_cls(const Args&, FILE*) {
    clear_terminal();
    return 0;
}

int run_del(const Args& args, FILE* out) {
    if (args.empty()) {
        std::fputs("Required parameter missing\n", out);
        return 1;
    }
    int failed = 0;
    for (const std::string& pattern : args) {
        // The list is complete before the first unlink, so deleting does not disturb the matching.
        // A file that cannot be removed is reported and the rest are still tried; one failure is
        // enough for exit code 1.
        std::vector<std::string> files = matching_files(pattern);
        if (files.empty()) {
            std::fputs("File not found\n", out);
            failed = 1;
        }
        for (const std::string& f : files)
            if (unlink(f.c_str()) != 0) {
                std::fputs("Access denied\n", out);
                failed = 1;
            }
    }
    return failed;
}

// COPY source [target]: a wildcard source, a target that is a directory,
// a wildcard name ("setup\*.__s") or one file (several sources are joined).
int run_copy(const Args& args, FILE* out) {
    if (args.empty()) {
        std::fputs("Required parameter missing\n", out);
        return 1;
    }
    const std::vector<std::string> sources = matching_files(args[0]);
    if (sources.empty()) {
        std::fprintf(out, "File not found - %s\n", args[0].c_str());
        std::fputs("        0 file(s) copied\n", out);
        return 1;
    }
    std::string target_dir, target_name;
    const std::string target = args.size() > 1 ? args[1] : std::string();
    split_dos_path(target, &target_dir, &target_name);
    const std::string linux_target = target.empty() ? "." : linux_path_of(target);
    // Decides the form of the target. No target means the current directory, and "setup\" has an
    // empty name part, so both count as directories without asking the file system. This is tested
    // before renaming in the loop, so an existing directory wins.
    const bool into_directory = target.empty() || target_name.empty() || is_directory(linux_target);
    const bool renaming = has_wildcard(target_name);
    const std::string linux_target_dir = target_dir.empty() ? "." : linux_path_of(target_dir);

    int copied = 0;
    int failed = 0;
    FILE* joined = nullptr;
    for (const std::string& src : sources) {
        std::string dest;
        // With the source "wp1.set", a directory target keeps the name "wp1.set", while
        // "setup\*.__s" puts "wp1.__s" in the directory that "setup\" maps to. A plain name is
        // used as it stands for every source.
        if (into_directory) dest = linux_target + "/" + file_name_of(src);
        else if (renaming) dest = linux_target_dir + "/" + apply_dos_wildcard(target_name, file_name_of(src));
        else dest = linux_target;
        // Must come before the copy: copy_file opens its target with "wb", which would empty the
        // source before a byte of it was read.
        if (same_file(src, dest)) {
            std::fputs("File cannot be copied onto itself\n", out);
            failed = 1;
            continue;
        }
        bool ok;
        // Several sources going to one plain name are joined. The target is opened with "wb" for
        // the first of them and then kept open, since reopening it that way would discard what was
        // already written. Each source still counts, so three joined files report 3 copied.
        if (!into_directory && !renaming && sources.size() > 1) {
            if (joined == nullptr) joined = std::fopen(dest.c_str(), "wb");
            ok = joined != nullptr && append_file(src, joined);
        } else {
            ok = copy_file(src, dest);
        }
        if (ok) ++copied;
        else failed = 1;
    }
    // Data may still be buffered here, so a failed close turns the exit code to 1 although the
    // sources were counted as copied.
    if (joined && std::fclose(joined) != 0) failed = 1;
    std::fprintf(out, "%9d file(s) copied\n", copied);
    return failed;
}

// REN source newname: the new name (wildcards allowed) in the source's
// own directory.
int run_ren(const Args& args, FILE* out) {
    if (args.size() < 2) {
        std::fputs("Required parameter missing\n", out);
        return 1;
    }
    const std::vector<std::string> sources = matching_files(args[0]);
    std::string new_dir, new_name;
    split_dos_path(args[1], &new_dir, &new_name);
    // Starts as failed when nothing matched or the new name is empty. The message is printed once
    // after the loop, however many renames went wrong.
    int failed = sources.empty() || new_name.empty();
    for (const std::string& src : sources) {
        const size_t cut = src.find_last_of('/');
        // The directory comes from the source, and any directory in the second argument is not
        // used. For "/a.tmp" the cut is 0 and dir is empty, so adding "/" still gives a path in
        // the root.
        const std::string dir = cut == std::string::npos ? "." : src.substr(0, cut);
        const std::string dest = dir + "/" + apply_dos_wildcard(new_name, file_name_of(src));
        // rename() replaces an existing target silently on Linux, whereas REN has to refuse a
        // duplicate name; hence the access test first.
        if (access(dest.c_str(), F_OK) == 0 || std::rename(src.c_str(), dest.c_str()) != 0) failed = 1;
    }
    if (failed) std::fputs("Duplicate file name or file not found\n", out);
    return failed;
}

// TYPE file: its bytes up to a Ctrl-Z, as DOS showed a text file.
int run_type(const Args& args, FILE* out) {
    if (args.empty()) {
        std::fputs("Required parameter missing\n", out);
        return 1;
    }
    const std::string path = linux_path_of(args[0]);
    // fopen can succeed on a directory when reading, so directories are turned into the "File not
    // found" case here.
    FILE* in = is_directory(path) ? nullptr : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(out, "File not found - %s\n", args[0].c_str());
        return 1;
    }
    // c is an int so that EOF stays distinct from the byte 0xFF. The Ctrl-Z itself is not written.
    int c;
    while ((c = std::fgetc(in)) != EOF && c != 0x1A) std::fputc(c, out);
    std::fclose(in);
    return 0;
}

int run_dir(const Args& args, FILE* out) {
    std::string pattern = args.empty() ? std::string("*.*") : args[0];
    std::string dir, name;
    // "DIR setup" lists the contents when setup is a directory; otherwise the argument is split,
    // so "setup\*.tmp" lists the matches in "setup\".
    if (is_directory(linux_path_of(pattern))) {
        dir = pattern;
        name = "*.*";
    } else {
        split_dos_path(pattern, &dir, &name);
    }
    const std::string linux_dir = dir.empty() ? "." : linux_path_of(dir);
    DIR* d = opendir(linux_dir.c_str());
    if (d == nullptr) {
        std::fputs("File not found\n", out);
        return 1;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (dos_name_matches(name, e->d_name)) names.push_back(e->d_name);
    closedir(d);
    // readdir gives no particular order. This sorts by byte value, so upper-case names come before
    // lower-case ones.
    std::sort(names.begin(), names.end());
    std::fprintf(out, "\n Directory of %s\n\n", dir.empty() ? current_directory().c_str() : dir.c_str());
    int files = 0;
    for (const std::string& n : names) {
        struct stat st {};
        // An entry that stat cannot reach, such as a dangling link, is left out of the listing.
        if (stat((linux_dir + "/" + n).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            std::fprintf(out, "%-24s <DIR>\n", n.c_str());
        } else {
            std::fprintf(out, "%-24s %12lld\n", n.c_str(), static_cast<long long>(st.st_size));
            ++files;
        }
    }
    std::fprintf(out, "%9d file(s)\n", files);
    // Depends on matched names, not on the file count: a directory holding only matching
    // subdirectories prints 0 file(s) but returns 0.
    return names.empty();
}

int run_cd(const Args& args, FILE* out) {
    // As with a bare "CD", a drive word only prints the current directory and moves nowhere.
    if (args.empty() || is_drive_word(args[0])) {
        std::fprintf(out, "%s\n", current_directory().c_str());
        return 0;
    }
    // Changes the directory of this whole process, so later relative paths and child processes
    // start from it.
    if (chdir(linux_path_of(args[0]).c_str()) != 0) {
        std::fputs("Invalid directory\n", out);
        return 1;
    }
    return 0;
}

// "D:": the drive's directory (PELLMARK_DRIVE_D, or / when it is unset).
int change_drive(char letter, FILE* out) {
    const std::string root = std::string(1, letter) + ":\\";
    if (chdir(to_linux_path(root).c_str()) != 0) {
        std::fputs("Invalid drive specification\n", out);
        return 1;
    }
    return 0;
}

// Asks the console once it has started. Before that there is no front end to ask, so the
// environment and both standard streams decide.
bool terminal_shown() {
    switch (console_kind()) {
    case ConsoleKind::Terminal: return true;
    case ConsoleKind::Headless: return false;
    case ConsoleKind::NotStarted: break;
    }
    return std::getenv("PELLMARK_KEYS") == nullptr && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

}  // namespace

bool is_internal_command(const CommandLine& line) { return is_drive_change(line) || lookup(line, nullptr); }

RunOutcome run_internal_command(const CommandLine& line) {
    RunOutcome outcome;
    outcome.processor_only = true;
    FILE* out = stdout;
    if (!line.output.empty()) {
        out = std::fopen(linux_path_of(line.output).c_str(), line.append_output ? "ab" : "wb");
        // Returns before any handler runs, so a command whose output cannot be opened has no
        // effect.
        if (out == nullptr) return not_started(kCannotStart, line.output + ": cannot be written");
    }
    Args args;
    if (is_drive_change(line)) outcome.exit_code = change_drive(line.words[0][0], out);
    else if (const InternalCommand* c = lookup(line, &args)) outcome.exit_code = c->run(args, out);
    else outcome = not_started(kProgramNotFound, "not an internal command");
    // Flushing standard output keeps this command's text ahead of whatever a later child process
    // writes to the same place.
    if (out != stdout) std::fclose(out);
    else std::fflush(stdout);
    return outcome;
}

void clear_terminal() {
    if (!terminal_shown()) return;
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
}

}  // namespace dos

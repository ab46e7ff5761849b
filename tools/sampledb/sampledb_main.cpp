// sampledb: writes the built-in demo database, or the one a description
// file gives, into a directory; adds definitions to an existing one; lists
// the field numbers of a database's dictionaries.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sampledb/sampledb.h"

namespace {

// Returns 2 for a wrong command line, which keeps it apart from the 1 of a run that failed.
int usage() {
    std::fputs("usage: sampledb DIR\n"
               "       sampledb --from FILE DIR\n"
               "       sampledb --add [--replace] FILE DIR\n"
               "       sampledb --fields DIR\n"
               "       sampledb --office-kind K DIR    (the demo for word processor kind K, 1 to 5)\n",
               stderr);
    return 2;
}

// Only a file that cannot be opened is an error here; an empty one gives empty text and true.
bool read_file(const std::string& path, std::string* text) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "sampledb: cannot read %s\n", path.c_str());
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Takes errors by reference because callers pass it next to the very call that fills it; a copy
// might be made before that call has run.
int reported(int rc, const std::vector<std::string>& errors) {
    for (const std::string& e : errors) std::fprintf(stderr, "sampledb: %s\n", e.c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> errors;
    std::string yaml;
    // A lone option such as --fields without its directory does not match here and falls through
    // to the usage text.
    if (args.size() == 1 && args[0][0] != '-')
        return reported(sampledb::build(sampledb::demo_description(), args[0], &errors), errors);
    if (args.size() == 3 && args[0] == "--from") {
        if (!read_file(args[1], &yaml)) return 1;
        return reported(sampledb::build(yaml, args[2], &errors), errors);
    }
    if (!args.empty() && args[0] == "--add") {
        // --replace counts only as the second of four arguments. The file and directory are then
        // taken from the end, so they are found with or without it: args[2] and args[3], or
        // args[1] and args[2].
        const bool replace = args.size() == 4 && args[1] == "--replace";
        if (args.size() != (replace ? 4u : 3u)) return usage();
        if (!read_file(args[args.size() - 2], &yaml)) return 1;
        return reported(sampledb::add(yaml, args.back(), replace, &errors), errors);
    }
    if (args.size() == 3 && args[0] == "--office-kind") {
        // Exactly one character from 1 to 5 is accepted, so 0, 6 and 12 all give the usage text.
        // The digit is passed on as a character, not as a number.
        if (args[1].size() != 1 || args[1][0] < '1' || args[1][0] > '5') return usage();
        return reported(sampledb::build(sampledb::office_description(args[1][0]), args[2], &errors), errors);
    }
    if (args.size() == 2 && args[0] == "--fields") {
        std::string listing;
        const int rc = sampledb::list_fields(args[1], &listing, &errors);
        // The listing goes out before rc is looked at, so the part gathered ahead of an error is
        // still printed; the errors follow on stderr.
        std::fputs(listing.c_str(), stdout);
        // A listing lost to a full disk is no success.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "sampledb: the listing cannot be written: %s\n", std::strerror(errno));
            return 1;
        }
        return reported(rc, errors);
    }
    return usage();
}

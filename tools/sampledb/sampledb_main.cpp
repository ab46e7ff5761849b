// sampledb: writes the built-in demo database, or the one a description
// file gives, into a directory.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/sampledb/sampledb.h"

namespace {

int usage() {
    std::fputs("usage: sampledb DIR\n       sampledb --from FILE DIR\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string yaml;
    std::string dir;
    if (argc == 2 && argv[1][0] != '-') {
        yaml = sampledb::demo_description();
        dir = argv[1];
    } else if (argc == 4 && std::string(argv[1]) == "--from") {
        std::ifstream in(argv[2]);
        if (!in) {
            std::fprintf(stderr, "sampledb: cannot read %s\n", argv[2]);
            return 1;
        }
        std::ostringstream s;
        s << in.rdbuf();
        yaml = s.str();
        dir = argv[3];
    } else {
        return usage();
    }
    std::vector<std::string> errors;
    const int rc = sampledb::build(yaml, dir, &errors);
    for (const std::string& e : errors) std::fprintf(stderr, "sampledb: %s\n", e.c_str());
    return rc;
}

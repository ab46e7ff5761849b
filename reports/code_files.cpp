// Opening a code file once for the run and closing what the run opened.
#include "reports/code_files.h"

#include "lib/files/file_table.h"
#include "lib/dos/path_building.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"

// Each code file's first open attempt is remembered in its CodeFile, and later requests are
// answered from there, a failed attempt included. Closing resets the entries, so a request made
// afterwards opens the file again.
void close_code_files(CodeFiles& files) {
    for (CodeFile* f : {&files.p3, &files.codes, &files.p5}) {
        if (f->owned) close_file(f->handle);
        *f = CodeFile{};
    }
}

namespace {

int open_code_file(CodeFile& f, const char* path) {
    if (!f.tried) {
        // Set before the open, so a file that fails to open is not tried again.
        f.tried = true;
        int handle = 0;
        const int16_t st = open_file(&handle, path, kModeReadOnly);
        // A file already open elsewhere is used as well but stays unowned.
        if (st == 0 || st == kAlreadyOpen) {
            f.handle = handle;
            f.owned = st == 0;
        }
    }
    return f.handle;
}

}  // namespace

int code_file_p3(CodeFiles& files) { return open_code_file(files.p3, join_path(run_settings().data_dir, "P3.DAT")); }
int code_file_codes(CodeFiles& files) { return open_code_file(files.codes, "CODES.SYS"); }
int code_file_p5(CodeFiles& files) {
    return open_code_file(files.p5, join_path(run_settings().definitions_dir, "P5.DAT"));
}

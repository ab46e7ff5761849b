// convclear's screen, its database prompt, the walk over the letter
// definitions of P5.DAT and the removal of the documents directory. The
// path of a definition is taken no further than its 41 bytes.
#include "utils/convclear/conversion_clearing.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "letters/letter_records.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"
#include "platform/console/console.h"
#include "platform/dos/file_system.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

// Mode 7 is the PC's monochrome text mode. set_colours compares it with video_mode() to choose
// between the two palettes.
constexpr int kMonochromeMode = 7;

// The lines the walk prints, one under the other from the top (and on
// standard error, after the terminal is given back).
int g_line = 0;

// Puts one line on the next free row and repeats it on standard error. The screen copy is cut at
// kScreenColumns, while standard error gets the full text, so a long path can still be read there.
void print_line(const std::string& text) {
    // Once g_line has run past the last row, the whole screen moves up by one and g_line goes back
    // to that row. From then on each further line scrolls first and is written at the bottom.
    if (g_line >= kScreenRows) {
        scroll_up(0, 0, kScreenRows - 1, kScreenColumns - 1, 1, static_cast<uint8_t>(run_settings().clear_attribute));
        g_line = kScreenRows - 1;
    }
    write_text_at(g_line++, 0, run_settings().data_colour, text.substr(0, kScreenColumns).c_str(), 0);
    // The screen is cleared at the end: what was deleted stays told.
    tell_on_stderr(text.c_str());
}

// Fills the shared RunSettings that the later drawing reads, so it has to run before anything is
// written to the screen.
void set_colours() {
    RunSettings& rs = run_settings();
    const bool mono = video_mode() == kMonochromeMode;
    rs.frame_colour = mono ? 7 : 14;
    rs.prompt_colour = mono ? 7 : 11;
    rs.data_colour = 15;
    rs.error_colour = mono ? 15 : 13;
    rs.background_colour = mono ? 0 : 1;
    // A text attribute holds the background in its high four bits, hence the factor 16: background
    // 1 gives 16, and the monochrome background 0 gives 0.
    rs.clear_attribute = static_cast<int16_t>(rs.background_colour * 16);
}

void put(int row, int column, unsigned char ch, int colour) {
    char text[2] = {static_cast<char>(ch), '\0'};
    write_text_at(row, column, colour, text, 0);
}

// strnlen keeps the read inside a field that fills its whole width without a terminator. For an
// all-blank field find_last_not_of gives npos, npos + 1 wraps to 0, and the erase leaves an empty
// string.
std::string trimmed(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    return s.erase(s.find_last_not_of(' ') + 1);
}

// An empty real path counts as the root too, so that both callers refuse to delete when the path
// cannot be resolved.
bool is_root(const std::string& dos_path) {
    const std::string real = dos::real_path(dos_path);
    return real.empty() || real == "/";
}

// The database name asked until it names a database; false on Esc.
bool ask_database(int volume, DatabaseRecord* db) {
    const RunSettings& rs = run_settings();
    for (;;) {
        write_text_at(10, 10, rs.prompt_colour, "Convert Letters From Database  [          ]", 0);
        char name[11];
        // The name starts as ten blanks and a terminator on every turn, so a name that was not
        // found does not stay in the field.
        std::memset(name, ' ', 10);
        name[10] = '\0';
        // The prompt starts in column 10 and its bracket is the 32nd character, in column 41. The
        // ten input columns therefore begin at 42.
        if (edit_field(name, 10, 42, 10, 'A', nullptr, 1) == keys::kEsc) return false;
        char shown[11];
        std::snprintf(shown, sizeof shown, "%10.10s", name);
        write_text_at(10, 42, rs.data_colour, shown, 0);
        const KeyText key = volume_key(kDatabaseKind, name);
        // Only a status of 0 leaves the loop with the record in db; any other status that comes
        // back from the check asks again.
        if (check_file_error("read", volume, read_record(volume, key.c_str(), db, sizeof *db)) == 0) return true;
    }
}

// Each letter with a document: the file deleted when it lies inside the
// database's documents directory, the kind and path cleared and written.
// false when a document could not be deleted (its letter is left as it is,
// so a run again tries it again).
bool clear_letters(int letters, const std::string& directory) {
    bool all_cleared = true;
    auto letter = std::make_unique<LetterDefinition>();
    check_file_error("start", letters, start_read(letters, 0, "L"));
    for (;;) {
        // The record is zeroed before each read, so a shorter record cannot keep bytes of the
        // letter before it.
        std::memset(letter.get(), 0, sizeof *letter);
        if (check_file_error("read forward", letters, read_forward(letters, 0, letter.get(), sizeof *letter)) != 0)
            break;
        // The walk starts at the key "L" and follows key 0, so the first record of another kind
        // ends the letters.
        if (letter->kind != 'L') break;
        const std::string document(letter->document, strnlen(letter->document, sizeof letter->document));
        if (!document.empty()) {
            print_line("DEL " + document);
            // A document outside the directory is only reported. Control then falls through to the
            // clearing below, so the letter loses its reference while the file stays.
            if (!document_inside(document.c_str(), directory)) {
                print_line("  (not in " + directory + ": left where it is)");
            } else if (!dos::remove_file(document) && dos::path_exists(document)) {
                print_line("  (cannot be deleted: its letter is left as it is)");
                all_cleared = false;
                continue;
            }
            // This comes after the delete on purpose: the path is the only link to the file, and
            // clearing it first would lose that link if the run stopped in between. A cleared
            // letter has an empty document and is passed over next time.
            letter->word_processor_kind = 0;
            std::memset(letter->document, 0, sizeof letter->document);
            // The key is copied from the record itself, kLetterKeyLength bytes from kind onwards,
            // with one zero byte more as terminator.
            char key[kLetterKeyLength + 1] = {};
            std::memcpy(key, &letter->kind, kLetterKeyLength);
            check_file_error("write", letters, write_record(letters, key, letter.get()));
        }
        if (key_available() && get_key() == keys::kEsc) break;
    }
    return all_cleared;
}

}  // namespace

std::string database_documents_dir(const char* documents_dir, const char* definitions_dir) {
    std::string docs = documents_dir;
    docs.erase(docs.find_last_not_of(' ') + 1);
    std::string defs = definitions_dir;
    defs.erase(defs.find_last_not_of(' ') + 1);
    const size_t slash = defs.find_last_of('\\');
    // The component keeps its leading backslash when there is one. With documents in C:\DOCS,
    // definitions in C:\DATA\SALES give C:\DOCS\SALES, and a bare SALES gives the same.
    // Definitions that end in a backslash leave only "\" and give "".
    const std::string component = slash == std::string::npos ? defs : defs.substr(slash);
    if (docs.empty() || component.empty() || component == "\\") return "";
    return docs + (component[0] == '\\' ? component : "\\" + component);
}

bool document_inside(const char* document, const std::string& directory) {
    if (directory.empty() || is_root(directory)) return false;
    const std::string dir = dos::real_path(directory);
    const std::string file = dos::real_path(document);
    // The slash right after the directory's length is what separates neighbours. For
    // /d/docs/sales, the file /d/docs/sales/a.doc passes, but /d/docs/sales2/a.doc has a '2' at
    // that place and is refused. The size test asks for at least one character after the slash.
    return file.size() > dir.size() + 1 && file.compare(0, dir.size(), dir) == 0 && file[dir.size()] == '/';
}

void draw_single_box(int left, int top, int right, int bottom, int colour) {
    // The edges stop one cell short of the corners, which are put separately at the end.
    for (int c = left + 1; c < right; ++c) {
        put(top, c, 196, colour);
        put(bottom, c, 196, colour);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, 179, colour);
        put(r, right, 179, colour);
    }
    put(top, left, 218, colour);
    put(top, right, 191, colour);
    put(bottom, left, 192, colour);
    put(bottom, right, 217, colour);
}

void draw_convclear_screen() {
    set_colours();
    const RunSettings& rs = run_settings();
    clear_area(0, 0, 24, 79);
    draw_single_box(0, 0, 79, 24, rs.frame_colour);
    // Two dividers cross the frame. Their end characters replace the frame's sides in columns 0
    // and 79, so the box must be drawn first.
    for (int row : {3, 21}) {
        for (int c = 1; c < 79; ++c) put(row, c, 196, rs.frame_colour);
        put(row, 0, 195, rs.frame_colour);
        put(row, 79, 180, rs.frame_colour);
    }
    write_text_at(1, 25, rs.frame_colour, "  ** Pellmark 2 V3.0 ** ", 0);
    write_text_at(2, 25, rs.frame_colour, "Conversion Clearing Utility", 0);
}

int convclear_main(const ProgramStart& start) {
    start_program(start);
    draw_convclear_screen();
    check_file_error("finit", 0, init_file_table(1));
    // The nothrow form turns a shortage into a null pointer, so the program can close its files
    // and leave with its own exit code.
    std::unique_ptr<SystemParameters> parameters(new (std::nothrow) SystemParameters());
    auto db = std::unique_ptr<DatabaseRecord>(new (std::nothrow) DatabaseRecord());
    if (!parameters || !db) {
        close_all_and_reset();
        clear_screen();
        std::printf("\n\n ===> Exit Program on Error : Out of Memory <===\n\n");
        return kExitConvclearNoMemory;
    }
    int volume = 0;
    check_file_error("open volume.sys", volume, open_file(&volume, "volume.sys", kModeReadOnly));
    if (!ask_database(volume, db.get())) {
        close_all_and_reset();
        clear_screen();
        return kExitConvclearDone;
    }
    close_file(volume);
    char definitions[67];
    // The precision stops the read after 66 characters even without a terminator, and the 67th
    // byte of the buffer holds the one snprintf adds.
    std::snprintf(definitions, sizeof definitions, "%-66.66s", db->definitions_dir);
    trim_right(definitions);
    int letters = 0, parm = 0;
    check_file_error("open p5.dat", letters, open_file(&letters, join_path(definitions, "P5.DAT"), kModeNormal));
    check_file_error("open parm.sys", parm, open_file(&parm, "PARM.SYS", kModeReadOnly));
    check_file_error("open PARM.SYS", parm, read_record(parm, kSystemParametersKey, parameters.get(), sizeof *parameters));
    const std::string docs = trimmed(parameters->documents_dir, sizeof parameters->documents_dir);
    const std::string directory = database_documents_dir(docs.c_str(), definitions);
    clear_screen();
    g_line = 0;
    // The letters go before the directory, because their documents lie in it.
    const bool cleared = clear_letters(letters, directory);
    // The same two refusals as in document_inside: with no directory, or one that resolves to the
    // root, nothing is removed.
    if (!directory.empty() && !is_root(directory)) {
        print_line("RD " + directory);
        dos::remove_directory(directory);
    }
    close_file(letters);
    close_file(parm);
    close_all_and_reset();
    clear_screen();
    return cleared ? kExitConvclearDone : kExitConvclearIncomplete;
}

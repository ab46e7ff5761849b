// The hand-off's two files: the field list from DDB.SYS's stored entries
// and their definitions, the batch from the system parameters' word
// processor, both made exclusively with mode 0600 as private work files.
#include "desk/letters/wp_handoff.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "desk/letters/letter_view_file.h"
#include "letters/fax_batch.h"
#include "letters/merge_work_files.h"
#include "letters/work_files.h"
#include "lib/dos/path_building.h"
#include "lib/dos/run_dos_command.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/records/record_text.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/dos/environment.h"
#include "platform/dos/file_system.h"
#include "platform/dos/path_mapping.h"

namespace {

// A name's place here is its merge field number less one: "Today's Date" goes out as 001 and
// "Address Blk 8" as 011. Reordering the names would change what the numbers stand for, and the
// loop that writes them counts to 11 on its own.
constexpr const char* kFixedNames[] = {"Today's Date",  "Page Number",   "Record Count",  "Address Blk 1",
                                       "Address Blk 2", "Address Blk 3", "Address Blk 4", "Address Blk 5",
                                       "Address Blk 6", "Address Blk 7", "Address Blk 8"};
// Written as sub-numbers 1 to 8 under one field number, in this order.
constexpr const char* kRepNames[] = {"AR Name",      "AR Title",     "AR Phone #",   "AR Company",
                                     "AR Address 1", "AR Address 2", "AR Address 3", "AR Address 4"};
constexpr char kRepTable = '2';

// At most three characters, with trailing blanks cut so that they don't end up in a file name: "AB
// " gives KV3-AB.BAT.
std::string user_id() {
    std::string id(run_settings().user_code, strnlen(run_settings().user_code, 3));
    while (!id.empty() && id.back() == ' ') id.pop_back();
    return id;
}

std::string field_list_name() { return "KV3-FLDS." + user_id(); }
std::string batch_name() { return "KV3-" + user_id() + ".BAT"; }

// A bare drive such as "C:" gets no backslash, so a name appended to it still means that drive's
// current directory.
std::string current_directory_part(const std::string& directory) {
    return directory.size() > 2 ? directory + "\\" : directory;
}

// The text is cut at 159 characters, but the CR LF is added afterwards and so is never lost.
std::string line(const char* format, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return std::string(text) + "\r\n";
}

// The field's own record "F" and its name, upper-cased; false when missing.
bool read_field_definition(int ddb, const FieldEntry& entry, FieldDefinition& definition) {
    // The key is 'F' and 15 name characters, with one byte left for the terminator. NULs become
    // blanks so that a short name fills the key: "City" is looked up as "FCITY" and 11 blanks.
    char key[17] = {};
    key[0] = 'F';
    for (int i = 0; i < 15; ++i) {
        const char c = entry.name[i];
        key[1 + i] = c == '\0' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return check_file_error("read", ddb, read_record(ddb, key, &definition, sizeof definition)) == 0;
}

bool write_file(WorkFile& file, const std::string& path, const std::string& bytes) {
    if (file.create(path, true) < 0) return false;
    const bool ok = file.write_all(bytes);
    // Closed whether or not the write succeeded, so the descriptor is released before the batch
    // can run.
    file.close_fd();
    return ok;
}

}  // namespace

std::string merge_field_list_text(int ddb, const DictionaryRecord& stored, char merge_kind) {
    std::string out;
    for (int n = 0; n < 11; ++n) out += line("%03d   %-15s", n + 1, kFixedNames[n]);
    // Only the lines of a rep field use this: for a field numbered 25 the first reads "025S1 AR
    // Name" with kinds 1 and 4, and "025.1 AR Name" with the others.
    const char separator = merge_kind == '1' || merge_kind == '4' ? 'S' : '.';
    // The count comes from the stored record, so it is capped before it serves as an index; zero
    // or less leaves just the eleven fixed lines.
    const int count = std::min<int>(stored.field_count, kDictionarySlots);
    auto definition = std::make_unique<FieldDefinition>();
    for (int i = 0; i < count; ++i) {
        const FieldEntry& entry = stored.entries[i];
        // One buffer serves every field, so it is cleared to keep the previous field's values out
        // of this one.
        std::memset(definition.get(), 0, sizeof *definition);
        // A skipped field leaves a gap in the numbering. Numbers follow the slot, not the lines
        // written, so later fields keep theirs.
        if (!read_field_definition(ddb, entry, *definition)) continue;
        const int number = i + kFirstStoredField;
        char name[16] = {};
        std::memcpy(name, entry.name, 15);
        for (char& c : name)
            if (c == '\0') c = ' ';
        // The loop above has blanked the last byte too, so the terminator is put back.
        name[15] = '\0';
        // Three shapes of line: plain when the field is not coded 'F', marked "d" when it is, and
        // eight lines when the code prefix begins with the rep table's character.
        if (definition->coded != 'F') {
            out += line("%03d   %15.15s", number, name);
        } else if (definition->code_prefix[0] != kRepTable) {
            out += line("%03d d %15.15s", number, name);
        } else {
            for (int k = 0; k < 8; ++k) out += line("%03d%c%d %-15s", number, separator, k + 1, kRepNames[k]);
        }
    }
    return out;
}

std::string handoff_batch_text(const std::string& field_list, char merge_kind, unsigned char option,
                               const char* program_field, const std::string& document) {
    std::string out;
    // Tested once, so the line that starts the resident program and the FREE-WP line at the end
    // are either both written or both left out.
    const bool resident = dos::path_exists("wp-tsr.exe");
    if (!dos::environment_has("WPTEST")) out += "@echo off\r\n";
    // The option byte belongs to the resident program; a control byte
    // would end the line early, so it goes as '0'.
    if (resident) out += "wp-tsr " + batch_word(field_list) + " " + merge_kind + " " +
                         static_cast<char>(option < ' ' ? '0' : option) + "\r\n";
    const WordProcessorProgram program = split_program_path(program_field, 30);
    const std::string& dir = program.directory;
    // In DOS, cd with a path does not switch the current drive, so the drive gets a line of its
    // own first. A directory without a drive needs only the cd.
    if (dir.size() >= 2 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':') {
        out += std::string(1, dir[0]) + ":\r\n";
        // "E:\WP.EXE" lies in the drive's root.
        out += "cd " + batch_word(dir.size() > 2 ? dir.substr(2) : std::string("\\")) + "\r\n";
    } else if (!dir.empty()) {
        out += "cd " + batch_word(dir) + "\r\n";
    }
    // The name is enough here, because the lines above have already changed to the program's
    // directory.
    out += batch_word(program.name);
    if (!document.empty()) out += " " + batch_word(document);
    out += "\r\n";
    // By now the batch has moved to another directory, so FREE-WP is called by the directory that
    // was current when this text was built.
    if (resident) out += batch_word(current_directory_part(dos::current_directory()) + "FREE-WP") + "\r\n";
    return out;
}

namespace {

// The two files of one hand-off, removed when it ends.
struct Handoff {
    WorkFile list, batch;
};

bool write_handoff(Handoff& h, const std::string& document, char merge_kind) {
    int parm = 0;
    const int16_t parm_open = check_file_error("open parm.sys", 0, open_file(&parm, "PARM.SYS", kModeReadOnly));
    SystemParameters parameters{};
    check_file_error("read", parm, read_system_parameters(parm, parameters));
    if (parm_open == 0) close_file(parm);
    // strchr also finds the string's terminator, so a NUL kind would pass as a match; the second
    // test turns it away.
    if (std::strchr("12345", parameters.word_processor_kind) == nullptr || parameters.word_processor_kind == '\0')
        return false;
    int ddb = 0;
    const int16_t ddb_open = check_file_error(
        "open ddb", 0, open_file(&ddb, join_path(run_settings().data_dir, kContactDictionaryFile), kModeReadOnly));
    auto stored = std::make_unique<DictionaryRecord>();
    std::memset(stored.get(), 0, sizeof *stored);
    // An unreadable dictionary counts as empty: the hand-off goes on with the fixed names alone.
    if (check_file_error("read", ddb, read_record(ddb, kContactDictionaryKey, stored.get(), sizeof *stored)) != 0)
        stored->field_count = 0;
    const std::string list_text = merge_field_list_text(ddb, *stored, merge_kind);
    if (ddb_open == 0) close_file(ddb);
    // The list comes first because the batch may name it; if it fails, no batch is written.
    if (!write_file(h.list, field_list_name(), list_text)) return false;
    return write_file(h.batch, batch_name(),
                      handoff_batch_text(field_list_name(), merge_kind, parameters.unused_103[0],
                                         parameters.word_processor, document));
}

}  // namespace

void hand_letter_to_word_processor(const LetterDefinition& letter) {
    // The length is bounded because a path that fills the field may have no terminator.
    const std::string document(letter.document, strnlen(letter.document, sizeof letter.document));
    // Has to live until the batch has run, since both files are removed along with it.
    Handoff h;
    if (!write_handoff(h, document, letter.word_processor_kind)) return;
    run_dos_command(batch_word(h.batch.path()).c_str(), "", 0);
}

// The names are rebuilt from the user code, so the run settings must already be loaded, and the
// current directory must be the one the files were written in.
void remove_stale_handoff_files() {
    remove_left_work_file(field_list_name());
    remove_left_work_file(batch_name());
}

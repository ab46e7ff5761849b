// convclear on the demo office with letters converted for a word
// processor: documents inside the database's documents directory DOCS\DEMO
// deleted, those outside it (another directory, or reached through "..")
// left, every such letter's kind and path cleared, the directory removed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "letters/letter_records.h"
#include "lib/files/file_table.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "utils/convclear/conversion_clearing.h"

namespace {

// Four letters, one for each way a document can lie. WPUP01 is the telling one: its path begins
// with DOCS\DEMO, but the two ".." steps climb back out to KEEP.DOC in the database root, so
// comparing the start of the text alone would take it for an inside document.
constexpr char kLetters[] = R"(
letters:
  - {code: WPIN01, title: "Inside", word_processor: "1", document: 'DOCS\DEMO\WPIN01.DOC'}
  - {code: WPOUT1, title: "Outside", word_processor: "2", document: 'OTHER\WPOUT1.DOC'}
  - {code: WPUP01, title: "Up and out", word_processor: "1", document: 'DOCS\DEMO\..\..\KEEP.DOC'}
  - {code: WPNONE, title: "No document"}
)";

// Reads one letter straight from P5.DAT, apart from the program under test. The record starts
// zeroed, so after a failed read a check for a cleared kind could pass by itself; the expectation
// on the read is what shows that.
LetterDefinition stored_letter(const std::string& db, const char* code) {
    LetterDefinition l{};
    const int h = open_stored_file(db + "/DEMO/P5.DAT");
    char key[kLetterKeyLength + 1];
    // The code is padded or cut to six characters behind an "L", so "WPIN01" gives the key
    // "LWPIN01".
    std::snprintf(key, sizeof key, "L%-6.6s", code);
    EXPECT_EQ(read_record(h, key, &l, sizeof l), 0) << code;
    // Closes the whole file table and not just this handle, so a caller must not keep another file
    // open across this call.
    close_all_files();
    return l;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

TEST(Convclear, ClearsEveryConvertedLetterAndDeletesOnlyInsideTheDocumentsDirectory) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {kLetters}));
    ::mkdir((db + "/DOCS").c_str(), 0755);
    ::mkdir((db + "/DOCS/DEMO").c_str(), 0755);
    ::mkdir((db + "/OTHER").c_str(), 0755);
    write_file(db + "/DOCS/DEMO/WPIN01.DOC", "inside");
    write_file(db + "/OTHER/WPOUT1.DOC", "outside");
    write_file(db + "/KEEP.DOC", "above");
    // Taken before the run, so that the whole record can be compared byte by byte afterwards.
    const LetterDefinition untouched = stored_letter(db, "WPNONE");

    RunRequest r;
    r.program = "convclear";
    r.directory = db;
    r.keys = R"("DEMO" Enter)";
    const RunResult run = run_program(r);
    ASSERT_EQ(run.exit_code, 0) << run.describe();
    EXPECT_NE(run.err.find(R"(DEL DOCS\DEMO\WPIN01.DOC)"), std::string::npos) << run.describe();
    EXPECT_NE(run.err.find(R"(RD DOCS\DEMO)"), std::string::npos) << run.describe();

    EXPECT_FALSE(exists(db + "/DOCS/DEMO/WPIN01.DOC"));
    EXPECT_FALSE(exists(db + "/DOCS/DEMO")) << "the emptied directory is removed";
    EXPECT_TRUE(exists(db + "/DOCS"));
    EXPECT_TRUE(exists(db + "/OTHER/WPOUT1.DOC"));
    EXPECT_TRUE(exists(db + "/KEEP.DOC"));
    // All three are cleared, though only WPIN01 lost its document: clearing the letter does not
    // depend on the file being inside the directory.
    for (const char* code : {"WPIN01", "WPOUT1", "WPUP01"}) {
        const LetterDefinition l = stored_letter(db, code);
        // Cleared means a zero byte, not the digit '0'; a converted letter holds the character '1'
        // or '2' here.
        EXPECT_EQ(l.word_processor_kind, 0) << code;
        EXPECT_EQ(l.document[0], 0) << code;
    }
    const LetterDefinition none = stored_letter(db, "WPNONE");
    EXPECT_EQ(std::memcmp(&none, &untouched, sizeof none), 0) << "a letter without a document is not written";

    // A second run deletes nothing and only tries the removal again.
    const RunResult again = run_program(r);
    // DOCS\DEMO is already gone by now, so a removal that finds no directory must not count as a
    // failure. No letter names a document any more, which is why no DEL line may appear.
    EXPECT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_EQ(again.err.find("DEL "), std::string::npos) << again.describe();
    EXPECT_NE(again.err.find("RD "), std::string::npos) << again.describe();
    EXPECT_TRUE(exists(db + "/OTHER/WPOUT1.DOC"));
}

// A document that cannot be deleted (here a directory that holds a file)
// keeps its letter converted and the run does not end 0.
TEST(Convclear, ADocumentThatCannotBeDeletedKeepsItsLetterAndFailsTheRun) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {kLetters}));
    ::mkdir((db + "/DOCS").c_str(), 0755);
    ::mkdir((db + "/DOCS/DEMO").c_str(), 0755);
    ::mkdir((db + "/DOCS/DEMO/WPIN01.DOC").c_str(), 0755);
    // The file inside keeps the directory from being empty, so neither deleting it as a file nor
    // removing it as a directory can succeed.
    write_file(db + "/DOCS/DEMO/WPIN01.DOC/held", "x");

    RunRequest r;
    r.program = "convclear";
    r.directory = db;
    r.keys = R"("DEMO" Enter)";
    const RunResult run = run_program(r);
    EXPECT_EQ(run.exit_code, kExitConvclearIncomplete) << run.describe();
    EXPECT_NE(run.err.find("cannot be deleted"), std::string::npos) << run.describe();
    const LetterDefinition kept = stored_letter(db, "WPIN01");
    EXPECT_EQ(kept.word_processor_kind, '1');
    EXPECT_NE(kept.document[0], 0);
    EXPECT_EQ(stored_letter(db, "WPOUT1").word_processor_kind, 0) << "the other letters are still cleared";
}

// The database's last path part is added to the documents directory: "D:\DATA\DB1" gives "DB1".
// When the documents directory is empty, or is "\" with a database path that ends in a backslash,
// the result is empty, so there is no directory to delete from. document_inside refuses the root
// as a directory, and a directory does not lie inside itself.
TEST(Convclear, TheDatabasesDocumentsDirectoryIsNeverTheRoot) {
    EXPECT_EQ(database_documents_dir("D:\\DOCS", "D:\\DATA\\DB1"), "D:\\DOCS\\DB1");
    EXPECT_EQ(database_documents_dir("DOCS", "DEMO"), "DOCS\\DEMO");
    EXPECT_EQ(database_documents_dir("", "D:\\DATA\\DB1"), "");
    EXPECT_EQ(database_documents_dir("\\", "D:\\DATA\\"), "");
    EXPECT_FALSE(document_inside("\\etc\\passwd", "\\"));
    EXPECT_FALSE(document_inside("DOCS\\DEMO", "DOCS\\DEMO"));
}

}  // namespace

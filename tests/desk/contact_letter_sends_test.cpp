// One letter sent to one contact from the desk, on the demo office with a
// few contacts of the test's own: the built-in print to a file and to a
// printer port byte for byte, its stops and refusals; the built-in fax and
// the word-processor merges through recording stand-ins on PATH, the
// addressee's name and number filtered, and no work file left behind.
// Each send says whether the letter went out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desk/letters/contact_letter_sends.h"
#include "letters/letter_messages.h"
#include "letters/letter_records.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/keyboard/keyboard.h"
#include "tests/lib/forms_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

const char* kFixture = R"(
contacts:
  - {number: "9501", first: Sam, last: Smith, name: "Acme Tool Co", street: [1 Mill Lane], city: Sendton,
     state: ZZ, zip: "01001", owner: "ANN ", fax: "5085550101", dial_type: "3"}
  - {number: "9502", first: Bea, last: "Van Der Berg", street: [3 Oven Street], city: Sendton, state: ZZ,
     zip: "01003", owner: "ANN ", fax: "5085550102", dial_type: "3"}
  - {number: "9503", first: Ned, last: Nofax, name: "Nofax & Sons", city: Sendton, state: ZZ, owner: "ANN "}
letters:
  - code: SENDME
    title: "One letter"
    form: PLAIN
    margins: [3, 40]
    pages:
      - lines: ["[4]", "Count [3]!", "Page [2]", "[end]"]
      - lines: ["Page [2] ends it.", "[end]"]
  - {code: WPDOC, title: "Merged", form: PLAIN, margins: [1, 60], pages: [{lines: ["[end]"]}]}
fax:
  commands: ["recfax [doc] [fax] [name]"]
  printer: FAXPRT
printer_choices:
  - user: ANN
    kinds:
      2: {destination: F, printer: TEXT, file: "ONE.TXT"}
)";

// Each stand-in writes down how it was called; the fax program and the
// word processor keep a copy of what they were handed.
constexpr char kRecorder[] = R"sh(#!/bin/sh
echo "$(basename "$0") $*" >> LOG
case "$(basename "$0")" in
recfax) cp "$(printf '%s' "$1" | sed -e 's/^[A-Za-z]://' -e 's/\\/\//g')" FAXED ;;
recwp) for f in MERGEANN.*; do [ -f "$f" ] && cat "$f" >> MERGED; done; ls FF* >> MERGED 2>/dev/null ;;
esac
exit 0
)sh";

class ContactLetterSends : public ScreenFixture {
protected:
    void SetUp() override { build_office("0"); }
    void build_office(const char* kind) {
        const std::string params = std::string("system_parameters: {word_processor_kind: \"") + kind +
                                   "\", word_processor: recwp, documents_dir: DOCS, document_extension: DOC, "
                                   "default_printers: [LASER, DOTMAT, \"\"]}\n";
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture + "\n---\n" + params;
        build(yaml.c_str());
        RunSettings& rs = run_settings();
        rs.form_block = block_.data();
        for (char* d : {rs.data_dir, rs.activity_dir, rs.definitions_dir}) std::strcpy(d, "DEMO");
        std::memcpy(rs.user_code, "ANN ", 4);
        rs.word_processor_kind = kind[0];
        forget_country_format();
        for (const char* name : {"recfax", "recwp", "run-wp", "FREE-RUN"}) {
            write(name, kRecorder);
            ::chmod(name, 0755);
        }
        const std::string here = std::filesystem::current_path().string();
        setenv("PATH", (here + ":" + PELLMARK_BIN_DIR + ":/usr/bin:/bin").c_str(), 1);
        unsetenv("PELLMARK_LPT1");
        ASSERT_EQ(load_field_dictionary(dictionary_, "DDB.SYS"), 0);
        ASSERT_EQ(open_file(&p3_, "DEMO\\P3.DAT", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&parm_, "PARM.SYS", kModeReadOnly), 0);
        start_recording_messages();
        set_letter_message_show(
            [](int number, MessageArgs args) { return record_message(number, args, message_text(number, args)); });
    }
    void TearDown() override {
        set_letter_message_show(nullptr);
        stop_recording_messages();
        unsetenv("PELLMARK_LPT1");
        ScreenFixture::TearDown();
    }
    static void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        int p1 = 0;
        EXPECT_EQ(open_file(&p1, "DEMO\\P1.DAT", kModeReadOnly), 0);
        char key[11];
        std::snprintf(key, sizeof key, "%10.10s", number);
        EXPECT_EQ(read_contact(p1, key, c), 0);
        close_file(p1);
        return c;
    }
    LetterDefinition letter(const char* code) {
        LetterDefinition l{};
        int p5 = 0;
        EXPECT_EQ(open_file(&p5, "DEMO\\P5.DAT", kModeReadOnly), 0);
        EXPECT_EQ(read_letter_definition(p5, code, l), 0);
        close_file(p5);
        return l;
    }
    bool print(const char* number, const char* keys) {
        EXPECT_TRUE(keyboard_use_script(keys));
        return print_letter_builtin(contact(number), letter("SENDME"), dictionary_, p3_, parm_);
    }
    bool fax(const char* number) {
        EXPECT_TRUE(keyboard_use_script(""));
        return fax_letter_builtin(contact(number), letter("SENDME"), dictionary_, p3_, parm_);
    }
    // The letter's work files still in the current directory.
    static std::vector<std::string> work_files_left() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            const std::string name = e.path().filename().string();
            if (name.rfind("MERGEANN", 0) == 0 || name.rfind("FF", 0) == 0 || name == "FAXANN.BAT") out.push_back(name);
        }
        return out;
    }
    static int shown(int number) {
        int n = 0;
        for (const ShownMessage& m : recorded_messages()) n += m.number == number;
        return n;
    }

    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockSize);
    FieldDictionary dictionary_{};
    int p3_ = 0, parm_ = 0;
};

// Field 3 has no count behind it in a print: "Count !". Each page ends
// with its "[end]" line, the output with the printer's page end.
const char* const kPrinted =
    "  Sam Smith\r\n"
    "  Count !\r\n"
    "  Page 1\r\n"
    "  \r\n"
    "\f"
    "  Page 2 ends it.\r\n"
    "  \r\n"
    "\f";
// The port's default printer (LASER) with its reset and set-up strings.
const std::string kOnLaser = std::string("\x1b" "E\x1b(s10H\x1b&l6D") + kPrinted + "\x1b" "E";

TEST_F(ContactLetterSends, TheBuiltInPrintGoesToTheChosenFileOrPortAndAsksForTheFormOnce) {
    ASSERT_TRUE(print("9501", "F9"));
    EXPECT_EQ(read("ONE.TXT"), kPrinted);
    EXPECT_EQ(run_settings().esc_flag, 0);

    // A new run of the desk: on a port the form is asked for the first
    // time only.
    std::strcpy(run_settings().printer_form, "******");
    setenv("PELLMARK_LPT1", "PORT.PRN", 1);
    ASSERT_TRUE(print("9501", "\"1\" Enter F9"));
    ASSERT_TRUE(print("9501", "F9"));
    EXPECT_EQ(read("PORT.PRN"), kOnLaser + kOnLaser);
    EXPECT_EQ(shown(154), 1);
}

TEST_F(ContactLetterSends, APrintThatDoesNotGoOutSaysSo) {
    // The dialog left, a key pressed while printing (any answer stops it),
    // a port whose writes fail.
    EXPECT_FALSE(print("9501", "Esc"));
    EXPECT_FALSE(std::filesystem::exists("ONE.TXT"));
    EXPECT_FALSE(print("9501", "F9 \"x\""));
    EXPECT_EQ(shown(161), 1);
    EXPECT_EQ(run_settings().esc_flag, 0);
    setenv("PELLMARK_LPT1", "/dev/full", 1);
    EXPECT_FALSE(print("9501", "\"1\" Enter F9 Esc"));
}

TEST_F(ContactLetterSends, TheBuiltInFaxHandsAFilteredNameAndNumberToTheFaxProgram) {
    ASSERT_TRUE(fax("9502"));
    // No company: the last name, its blanks made '-'; [3] is 0 in a fax.
    const std::string log = read("LOG");
    EXPECT_NE(log.find(" 15085550102 Van-Der-Berg\n"), std::string::npos) << log;
    EXPECT_NE(read("FAXED").find("Count 0!"), std::string::npos);
    EXPECT_TRUE(work_files_left().empty());
    ASSERT_TRUE(fax("9501"));
    EXPECT_NE(read("LOG").find(" 15085550101 Acme-Tool-Co\n"), std::string::npos) << read("LOG");
}

TEST_F(ContactLetterSends, AFaxThatCannotBeHandedOverSendsNothing) {
    EXPECT_FALSE(fax("9503"));   // no fax number
    run_settings().dos_commands_allowed = false;
    EXPECT_FALSE(fax("9502"));
    run_settings().dos_commands_allowed = true;
    close_file(parm_);
    int parm = 0;
    ASSERT_EQ(open_file(&parm, "PARM.SYS", kModeNormal), 0);
    ASSERT_EQ(delete_record(parm, kFaxSettingsKey), 0);
    parm_ = parm;
    EXPECT_FALSE(fax("9502"));
    EXPECT_FALSE(std::filesystem::exists("LOG"));
    EXPECT_TRUE(work_files_left().empty());
}

class ContactLetterMerges : public ContactLetterSends {
protected:
    void SetUp() override {}
    void office(const char* kind, const std::string& document) {
        build_office(kind);
        std::filesystem::create_directories("DOCS");
        write("DOCS/WPDOC.DOC", document);
        write("MERGELTR.DOC", std::string(128, 'T') + "template 1\r\ntemplate 2\r\nREST\r\n");
        write("RUN-WP.MAC", "RUN %s %s\r\n");
        write("FAX-WP.MAC", "FAX %s %s %s\r\n");
    }
    LetterDefinition merged(char kind) {
        LetterDefinition l = letter("WPDOC");
        l.word_processor_kind = kind;
        std::snprintf(l.document, sizeof l.document, "DOCS\\WPDOC.DOC");
        return l;
    }
};

TEST_F(ContactLetterMerges, AKindOneLetterIsMergedForTheContactOnScreen) {
    office("1", std::string(128, 'H') + "Dear \xae" "F33\xaf \xae" "F35\xaf\r\n");
    ASSERT_TRUE(print_letter_merge_doc(contact("9501"), merged('1'), 0, dictionary_, p3_, parm_));
    const std::string merged_files = read("MERGED");
    EXPECT_NE(merged_files.find("F33,F35\r\n\"Sam\",\"Smith\"\r\n"), std::string::npos) << merged_files;
    EXPECT_NE(read("LOG").find("recwp "), std::string::npos);
    EXPECT_TRUE(work_files_left().empty());
    EXPECT_EQ(run_settings().esc_flag, 0);

    // A letter whose document is not there merges nothing, and the desk's
    // task list counts as interrupted.
    LetterDefinition missing = merged('1');
    std::snprintf(missing.document, sizeof missing.document, "DOCS\\NONE.DOC");
    EXPECT_FALSE(print_letter_merge_doc(contact("9501"), missing, 0, dictionary_, p3_, parm_));
    EXPECT_EQ(run_settings().esc_flag, 1);
    EXPECT_TRUE(work_files_left().empty());
}

TEST_F(ContactLetterMerges, AKindThreeFaxMergesIntoADocumentAndFaxesItUnderAFilteredName) {
    office("3", std::string("WPC3\x0c\0\0\0PRE!", 12) + "Dear 6\xde" "FLD33~");
    ASSERT_TRUE(fax_letter_merge_codes(contact("9501"), merged('3'), 0, dictionary_, p3_, parm_));
    const std::string log = read("LOG");
    EXPECT_NE(log.find("recfax "), std::string::npos) << log;
    EXPECT_NE(log.find(" 15085550101 Acme-Tool-Co\n"), std::string::npos) << log;
    EXPECT_NE(read("MERGED").find("FF"), std::string::npos);   // the fax document was there for the merge
    EXPECT_TRUE(work_files_left().empty());
    // No number to dial: nothing merged, nothing faxed.
    EXPECT_FALSE(fax_letter_merge_codes(contact("9503"), merged('3'), 0, dictionary_, p3_, parm_));
    EXPECT_EQ(read("LOG"), log);
    // DOS commands not allowed: neither batch runs, nothing is left.
    run_settings().dos_commands_allowed = false;
    EXPECT_FALSE(fax_letter_merge_codes(contact("9501"), merged('3'), 0, dictionary_, p3_, parm_));
    EXPECT_EQ(read("LOG"), log);
    EXPECT_TRUE(work_files_left().empty());
}

}  // namespace

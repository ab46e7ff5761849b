// taskrun's EXPORT and REMOTE steps end to end on the demo database with a
// few contacts of the test's own: the ACD and FFF files compared byte for
// byte, a second REMOTE that finds nothing new, codes translated and not,
// the e-mail job and its data file, a diskette that fills up, a full hard
// disk, the ACD file read back by Python's csv module, and the company
// export of taskrun and compdesk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/records/contact_record.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"

namespace {

const char* kFixture = R"(
companies:
  - {number: "911", name: 'Hale "Q" Tools, Inc', city: Exton, state: XE, zip: "09001", phone: "5550009110", owner: "ANN "}
contacts:
  - number: "9101"
    company: "911"
    name: 'Hale "Q" Tools, Inc'
    first: Ada
    last: Ames
    city: Exton
    state: XE
    owner: "ANN "
    remote: Y
    fields: {Budget: "1500", Industry: MFG}
    activities:
      - {date: "19950301", code: CAL, follow_up: ["19950310", LTR], amount: 12.5, rep: ANN,
         notes: ["First", "", "", "Second", ""]}
  - {number: "9102", first: Bob, last: Brook, city: Exton, state: XE, owner: "ANN ", remote: Y,
     fields: {Annual Sales: "3000000000"}}
  - {number: "9103", first: Cy, last: Cole, city: Exton, state: XE, owner: "ANN ", remote: " "}
exports:
  - code: XACD
    format: ACD
    file: XACD.TXT
    describe_fields: true
    activities: true
    comments: true
    fields: [21, 22, 27, 35, Industry, Budget, Annual Sales, 48]
    tags: {description: D, code: C, record: R, activity: A, comment: N, end: E}
  - code: XFFF
    format: FFF
    file: XFFF.TXT
    describe_fields: true
    activities: true
    comments: true
    fields: [21, 22, 27, 35, Industry, Budget, Annual Sales, 48]
    tags: {description: D, code: C, record: R, activity: A, comment: N, end: E}
task_lists:
  - name: XEXPORT
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XE"}]
    steps:
      - {type: EXPORT, code: XACD}
      - {type: EXPORT, code: XFFF}
)";

constexpr char kToday[] = "1995-03-06 12:00:00";

class ExportSteps : public ::testing::Test {
protected:
    void SetUp() override { build(""); }
    void build(const std::string& extra) { ASSERT_TRUE(build_demo_office(tmp_.file("db"), {kFixture, extra})); }
    RunResult taskrun(const std::string& list, std::optional<std::string> keys = std::nullopt,
                      std::vector<std::string> extra = {}, std::vector<std::pair<std::string, std::string>> env = {}) {
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list, extra);
        r.directory = tmp_.file("db");
        r.env = {{"PELLMARK_DRIVE_C", tmp_.file("db")}};
        r.env.insert(r.env.end(), env.begin(), env.end());
        r.keys = std::move(keys);
        r.faketime = kToday;
        return run_program(r);
    }
    std::string file(const std::string& name) const { return read_file(tmp_.file("db/" + name)); }

    TempDir tmp_{true};
};

// The lines of a file, each ended by CR LF.
std::string dos_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

const char kCompanyLine[] = "7,\"       911\",\"Hale \"\"Q\"\" Tools, Inc\",\"Exton\",\"XE\",\"09001\",\"5550009110\"";

const std::vector<std::string> kAcdDescriptions = {
    "D,\"Record Number\",\"A\",10,0,,1", "D,\"Company Name\",\"a\",30,0,,11", "D,\"State\",\"A\",2,0,3,41",
    "D,\"Last Name\",\"a\",20,0,,43",    "D,\"Exported On\",\"D\",8,0,,63",   "D,\"Industry\",\"A\",3,0,I,71",
    "D,\"Budget\",\"N\",16,0,,74",       "D,\"Annual Sales\",\"$\",16,2,,90", "D,\"Prefix\",\"A\",9,0,9,0000",
    "D,\"Title\",\"A\",9,0,7,0000",      "D,\"Folder\",\"A\",6,0,8,0000",
};

// The first contact has a company whose name holds a quote and a comma,
// an activity with notes; the second a number beyond what the file
// carries; the third a blank remote flag.
TEST_F(ExportSteps, ContactsAreWrittenAsAcdAndAsFffByteForByte) {
    RunResult r = taskrun("XEXPORT");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.err.find("not available"), std::string::npos) << r.err;
    std::vector<std::string> acd = kAcdDescriptions;
    for (const char* line : {
             kCompanyLine,
             "R,\"      9101\",\"Hale \"\"Q\"\" Tools, Inc\",\"XE\",\"Ames\",\"\",\"MFG\",1500,0.00",
             "A,\"03011995\",\"CAL\",\"03101995\",\"LTR\",12.50,\"ANN\",\"\",\"\"",
             "N,\"First\"",
             "N,\"\"",
             "N,\"Second\"",
             "R,\"      9102\",\"\",\"XE\",\"Brook\",\"\",\"\",0,****************",
             "R,\"      9103\",\"\",\"XE\",\"Cole\",\"\",\"\",0,0.00",
             "E",
         })
        acd.push_back(line);
    EXPECT_EQ(file("XACD.TXT"), dos_lines(acd));
    // The second step runs after the first has stamped the contacts.
    const std::string note(78, ' ');
    EXPECT_EQ(file("XFFF.TXT"),
              dos_lines({
                  "DRecord Number  A100    1",
                  "DCompany Name   a300   11",
                  "DState          A 203  41",
                  "DLast Name      a200   43",
                  "DExported On    D 80   63",
                  "DIndustry       A 30I  71",
                  "DBudget         N160   74",
                  "DAnnual Sales   $162   90",
                  "DPrefixA9090000",
                  "DTitleA9070000",
                  "DFolderA6080000",
                  "7       911Hale \"Q\" Tools, Inc           Exton               XE09001     5550009110          ",
                  "R      9101Hale \"Q\" Tools, Inc           XEAmes                03061995MFG            1500            0.00",
                  "A03011995CAL03101995LTR           12.50ANN           ",
                  "NFirst" + note.substr(5),
                  "N" + note,
                  "NSecond" + note.substr(6),
                  "R      9102                              XEBrook               03061995                  0****************",
                  "R      9103                              XECole                03061995                  0            0.00",
                  "E",
              }));
    // EXPORT stamps the date and leaves the remote flag.
    ContactRecord c{};
    ASSERT_TRUE(read_stored_contact(tmp_.file("db/DEMO"), "9101", &c));
    EXPECT_EQ(std::string(c.exported_date, 8), "19950306");
    EXPECT_EQ(c.remote_changed, 'Y');
}

// REMOTE writes the contacts flagged 'Y' and clears their flags; the next
// REMOTE finds none and writes only the header lines and the closing line.
TEST_F(ExportSteps, ASecondRemoteWritesOnlyTheHeaderAndTheClosingLine) {
    build(R"(
exports:
  - code: XREM
    format: ACD
    file: XREM.TXT
    describe_fields: true
    activities: true
    fields: [21, 22, 27, 35, Industry, Budget, Annual Sales, 48]
    tags: {description: D, record: R, activity: A, end: E}
task_lists:
  - name: XREMOTE
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XE"}]
    steps:
      - {type: REMOTE, code: XREM}
)");
    ASSERT_EQ(taskrun("XREMOTE").exit_code, 0);
    std::vector<std::string> first = kAcdDescriptions;
    for (const char* line : {
             kCompanyLine,
             "R,\"      9101\",\"Hale \"\"Q\"\" Tools, Inc\",\"XE\",\"Ames\",\"\",\"MFG\",1500,0.00",
             "A,\"03011995\",\"CAL\",\"03101995\",\"LTR\",12.50,\"ANN\",\"\",\"\"",
             "R,\"      9102\",\"\",\"XE\",\"Brook\",\"\",\"\",0,****************",
             "E",
         })
        first.push_back(line);
    EXPECT_EQ(file("XREM.TXT"), dos_lines(first));
    for (const char* number : {"9101", "9102"}) {
        ContactRecord c{};
        ASSERT_TRUE(read_stored_contact(tmp_.file("db/DEMO"), number, &c));
        EXPECT_EQ(c.remote_changed, 'N') << number;
        EXPECT_EQ(std::string(c.exported_date, 8), "19950306") << number;
    }
    ContactRecord blank{};
    ASSERT_TRUE(read_stored_contact(tmp_.file("db/DEMO"), "9103", &blank));
    EXPECT_EQ(blank.remote_changed, ' ');
    EXPECT_TRUE(std::string(blank.exported_date, 8).find_first_not_of(' ') == std::string::npos);

    ASSERT_EQ(taskrun("XREMOTE").exit_code, 0);
    std::vector<std::string> second = kAcdDescriptions;
    second.push_back("E");
    EXPECT_EQ(file("XREM.TXT"), dos_lines(second));
}

bool has_line(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\r\n") != std::string::npos || text.rfind(line + "\r\n", 0) == 0;
}

// Translated codes: coded fields and the activity's codes become their
// descriptions (20 blanks when the code is not in its table), their
// description lines are 20 wide and the three fixed lines are left out.
// Untranslated: the codes as stored, the fixed lines, the same code lines.
TEST_F(ExportSteps, CodesAreWrittenTranslatedOrAsTheyAre) {
    build(R"(
exports:
  - {code: XTRN, file: XTRN.TXT, describe_fields: true, write_codes: true, translate_codes: true,
     activities: true, fields: [27, Industry], tags: {description: D, code: C, record: R, activity: A, end: E}}
  - {code: XRAW, file: XRAW.TXT, write_codes: true, activities: true, fields: [27, Industry],
     tags: {description: D, code: C, record: R, activity: A, end: E}}
task_lists:
  - name: XCODES
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XE"}]
    steps:
      - {type: EXPORT, code: XTRN}
      - {type: EXPORT, code: XRAW}
)");
    ASSERT_EQ(taskrun("XCODES").exit_code, 0);
    const std::string translated = file("XTRN.TXT");
    EXPECT_TRUE(translated.rfind("D,\"State\",\"A\",20,0,3,1\r\nD,\"Industry\",\"A\",20,0,I,21\r\nC,", 0) == 0)
        << translated;
    EXPECT_EQ(translated.find("Prefix"), std::string::npos);
    for (const char* line : {"C,\"0CAL\",\"Phone call\"", "C,\"1LTR\",\"Send a letter\"",
                             "C,\"2JDS\",\"Janet D. Sorensen\"", "C,\"3ME\",\"Maine\"",
                             "C,\"9MR\",\"Mr.\"", "C,\"IMFG\",\"Manufacturing\"",
                             "R,\"\",\"Manufacturing\"",
                             "A,\"03011995\",\"Phone call\",\"03101995\",\"Send a letter\",12.50,\"Ann Marsh\",\"\",\"\""})
        EXPECT_TRUE(has_line(translated, line)) << line << "\n" << translated;
    EXPECT_EQ(translated.find("C,\"6"), std::string::npos) << "countries are no field's table here";

    const std::string raw = file("XRAW.TXT");
    for (const char* line : {"D,\"Prefix\",\"A\",9,0,9,0000", "D,\"Industry\",\"A\",3,0,I,3",
                             "C,\"IMFG\",\"Manufacturing\"", "R,\"XE\",\"MFG\"",
                             "A,\"03011995\",\"CAL\",\"03101995\",\"LTR\",12.50,\"ANN\",\"\",\"\""})
        EXPECT_TRUE(has_line(raw, line)) << line << "\n" << raw;
}

// Two exports by e-mail: each data file is whole, numbered one after the
// other, and its job is in the user's queue after it, recipients expanded.
TEST_F(ExportSteps, AnExportByMailQueuesItsJobAfterItsDataFile) {
    build(R"(
exports:
  - {code: XMAIL, file: NEVER.TXT, fields: [21, 35], tags: {record: R, end: E},
     email: {recipients: [SALES, "", CAT], subject: "Exton contacts", lines: ["Here they are", "", "", ""]}}
task_lists:
  - name: XMAIL
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XE"}]
    steps:
      - {type: EXPORT, code: XMAIL}
      - {type: EXPORT, code: XMAIL}
)");
    ASSERT_EQ(taskrun("XMAIL").exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/NEVER.TXT")));
    const std::string queue = file("EMAILANN.LOG");
    const std::regex entry(
        "F(.*)\\\\(EMS([0-9]{5})\\.ANN)\r\nTEXPORT\r\nSExton contacts {46}\r\nM1Here they are {17}\r\n"
        "M2 {30}\r\nM3 {30}\r\nM4 {30}\r\nDANN .*\r\nDBOB .*\r\nDCAT .*\r\nZTerminate\r\n");
    std::vector<int> numbers;
    for (std::sregex_iterator it(queue.begin(), queue.end(), entry), end; it != end; ++it) {
        numbers.push_back(std::stoi((*it)[3]));
        EXPECT_EQ(file((*it)[2]), dos_lines({kCompanyLine, "R,\"      9101\",\"Ames\"", "R,\"      9102\",\"Brook\"",
                                             "R,\"      9103\",\"Cole\"", "E"}));
    }
    ASSERT_EQ(numbers.size(), 2u) << queue;
    EXPECT_EQ(numbers[1], numbers[0] + 1);
}

TEST_F(ExportSteps, WithoutTheAddressBookNoJobIsQueued) {
    build(R"(
exports:
  - {code: XMAIL, file: NEVER.TXT, fields: [21], tags: {record: R, end: E}, email: {recipients: [CAT]}}
task_lists:
  - {name: XMAIL, selection: A, no_sort_file: true, start: {test: 5, key: 0, value: "      9101"}, steps: [{type: EXPORT, code: XMAIL}]}
)");
    std::filesystem::remove(tmp_.file("db/EMAIL.SYS"));
    RunResult r = taskrun("XMAIL", "Enter \"S\"");
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    EXPECT_TRUE(any_screen_shows(r, "The mail address book EMAIL.SYS cannot be opened")) << r.describe();
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/EMAILANN.LOG")));
    for (const auto& e : std::filesystem::directory_iterator(tmp_.file("db")))
        EXPECT_NE(e.path().filename().string().rfind("EMS", 0), 0u) << e.path();
}

// The lists below walk the contact file from 9101 on without a selection,
// whose walk would take a key of the script as a question; the first key
// answers the step's message, the second the question after the step.

// An e-mail export stopped with Esc and R: its job goes out with what it
// wrote; run again, the step sends the rest in a data file of its own.
TEST_F(ExportSteps, AStoppedMailExportSendsTheRestInItsOwnFileWhenRunAgain) {
    build(R"(
exports:
  - {code: XMAIL, file: NEVER.TXT, fields: [21], tags: {record: R, end: E}, email: {recipients: [CAT]}}
task_lists:
  - {name: XMAIL, selection: A, no_sort_file: true, start: {test: 5, key: 0, value: "      9101"},
     steps: [{type: EXPORT, code: XMAIL}]}
)");
    RunResult stopped = taskrun("XMAIL", "\"x\" Esc \"R\"");
    EXPECT_TRUE(any_screen_shows(stopped, "Esc stops the export")) << stopped.describe();
    ASSERT_EQ(taskrun("XMAIL").exit_code, 0);
    const std::string queue = file("EMAILANN.LOG");
    const std::regex data("F.*\\\\(EMS[0-9]{5}\\.ANN)\r\n");
    std::string sent;
    int jobs = 0;
    for (std::sregex_iterator it(queue.begin(), queue.end(), data), end; it != end; ++it, ++jobs) {
        const std::string text = file((*it)[1]);
        EXPECT_TRUE(text.ends_with("E\r\n")) << text;
        sent += text;
    }
    EXPECT_EQ(jobs, 2) << queue;
    for (const char* number : {"9101", "9102", "9103"}) {
        const std::string line = std::string("R,\"      ") + number + "\"\r\n";
        const size_t at = sent.find(line);
        EXPECT_NE(at, std::string::npos) << number << "\n" << sent;
        EXPECT_EQ(sent.find(line, at + 1), std::string::npos) << number << "\n" << sent;
    }
}

// A step whose export has no header writes nothing: message 259.
TEST_F(ExportSteps, AnExportWithoutItsHeaderEndsWithMessage259) {
    build("task_lists:\n  - {name: XNONE, selection: A, no_sort_file: true, start: {test: 5, key: 0, value: \"      9101\"}, steps: [{type: EXPORT, code: NOSUCH}]}\n");
    RunResult r = taskrun("XNONE", "Enter \"S\"");
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    EXPECT_TRUE(any_screen_shows(r, "The export file cannot be opened")) << r.describe();
}

// A diskette that fills up asks for the next one; Esc there ends the
// export. On a hard disk a full disk fails the step without a prompt.
TEST_F(ExportSteps, AFullDisketteAsksForTheNextAndAFullDiskFailsTheStep) {
    build(R"(
exports:
  - {code: XDISK, drive: A, file: XDISK.TXT, describe_fields: true, fields: [21], tags: {description: D, record: R, end: E}}
  - {code: XHARD, file: XHARD.TXT, describe_fields: true, fields: [21], tags: {description: D, record: R, end: E}}
task_lists:
  - {name: XDISK, selection: A, no_sort_file: true, start: {test: 5, key: 0, value: "      9101"}, steps: [{type: EXPORT, code: XDISK}]}
  - {name: XHARD, selection: A, no_sort_file: true, start: {test: 5, key: 0, value: "      9101"}, steps: [{type: EXPORT, code: XHARD}]}
)");
    const std::string floppy = tmp_.file("db/FLOPPY");
    std::filesystem::create_directory(floppy);
    std::filesystem::create_symlink("/dev/full", floppy + "/XDISK.TXT");
    RunResult disk = taskrun("XDISK", "Enter Enter Esc \"S\"", {}, {{"PELLMARK_DRIVE_A", floppy}});
    EXPECT_TRUE(any_screen_shows(disk, "Insert diskette 1")) << disk.describe();
    EXPECT_TRUE(any_screen_shows(disk, "Put the diskette in drive A")) << disk.describe();
    EXPECT_TRUE(any_screen_shows(disk, "Insert diskette 2")) << disk.describe();
    EXPECT_FALSE(any_screen_shows(disk, "The disk is full")) << disk.describe();

    std::filesystem::create_symlink("/dev/full", tmp_.file("db/XHARD.TXT"));
    RunResult hard = taskrun("XHARD", "Enter \"S\"");
    EXPECT_EQ(hard.exit_code, 7) << hard.describe();
    EXPECT_TRUE(any_screen_shows(hard, "The disk is full")) << hard.describe();
    EXPECT_FALSE(any_screen_shows(hard, "Insert diskette")) << hard.describe();
}

// Python's csv module reads the ACD file back: every value a quoted text
// field holds, quotes and commas included.
TEST_F(ExportSteps, PythonsCsvReaderReadsTheAcdValues) {
    ASSERT_EQ(taskrun("XEXPORT").exit_code, 0);
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='latin-1')))\n"
        "r=[x for x in rows if x[0]=='R' and x[1].strip()=='9101'][0]\n"
        "assert r[2]=='Hale \"Q\" Tools, Inc', r\n"
        "assert r[4]=='Ames' and r[6]=='MFG' and r[7]=='1500', r\n"
        "c=[x for x in rows if x[0]=='7'][0]\n"
        "assert c[2]=='Hale \"Q\" Tools, Inc', c\n"
        "print(len(rows))\n";
    write_file(tmp_.file("read_acd.py"), script);
    RunRequest r;
    r.program = "/usr/bin/python3";
    r.args = {tmp_.file("read_acd.py"), tmp_.file("db/XACD.TXT")};
    RunResult py = run_program(r);
    EXPECT_EQ(py.exit_code, 0) << py.describe();
    EXPECT_EQ(py.out, "20\n");
}

// The company export: the company's own fields with its address lines as
// the company report builds them, numbers in full, no activities; REMOTE
// writes the companies flagged and clears the flag. compdesk runs the
// same steps from its own table.
TEST_F(ExportSteps, CompaniesAreExportedByTaskrunAndByTheDesk) {
    build(R"(
companies:
  - {number: "912", name: Ivy Mills, street: [1 Mill Lane], city: Exton, state: XE, zip: "09002", owner: "ANN ",
     remote: Y, fields: {Annual Sales: "3000000000"}}
exports:
  - {code: XCO, company: true, file: XCO.TXT, fields: [21, 4, 5, Annual Sales], tags: {record: R, end: E}}
task_lists:
  - name: XCOMP
    company: true
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XE"}]
    steps:
      - {type: REMOTE, code: XCO}
  - name: XDESK
    company: true
    unattended: true
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XE"}]
    steps:
      - {type: EXPORT, code: XCO}
)");
    RunResult r = taskrun("XCOMP", std::nullopt, {"/C"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(file("XCO.TXT"), dos_lines({"R,\"Ivy Mills\",\"1 Mill Lane\",\"       912\",3000000000.00", "E"}));
    CompanyRecord c{};
    ASSERT_TRUE(read_stored_company(tmp_.file("db/DEMO"), "912", &c));
    EXPECT_EQ(c.remote_changed, 'N');
    EXPECT_EQ(std::string(c.exported_date, 8), "19950306");

    ASSERT_TRUE(write_desk_comm_file(tmp_.file("db"), "XDESK"));
    RunRequest d;
    d.program = "compdesk";
    d.args = {"XDESK.CMM"};
    d.directory = tmp_.file("db");
    d.env = {{"PELLMARK_DRIVE_C", tmp_.file("db")}};
    d.faketime = kToday;
    RunResult desk = run_program(d);
    ASSERT_EQ(desk.exit_code, 0) << desk.describe();
    EXPECT_EQ(file("XCO.TXT"), dos_lines({"R,\"Hale \"\"Q\"\" Tools, Inc\",\"Exton, XE 09001\",\"       911\",0.00",
                                          "R,\"Ivy Mills\",\"1 Mill Lane\",\"       912\",3000000000.00", "E"}));
}

// The demo's export lists: the Maine contacts as ACD with their code and
// activity lines and as FFF, the REMOTE list, the company export.
TEST_F(ExportSteps, TheDemoListsWriteTheirFiles) {
    ASSERT_EQ(taskrun("EXPMAINE").exit_code, 0);
    ASSERT_EQ(taskrun("REMOTE").exit_code, 0);
    ASSERT_EQ(taskrun("EXPCOMP", std::nullopt, {"/C"}).exit_code, 0);
    const std::string maine = file("MAINE.ACD");
    for (const char* kind : {"\r\nCOD,\"0CAL\",\"Phone call\"\r\n", "\r\nCON,", "\r\nACT,", "\r\nCMT,"})
        EXPECT_NE(maine.find(kind), std::string::npos) << kind;
    EXPECT_TRUE(maine.ends_with("\r\nEND\r\n"));
    EXPECT_TRUE(file("MAINE.FFF").ends_with("\r\nZ\r\n"));
    const std::string remote = file("REMOTE.ACD");
    EXPECT_NE(remote.find("\r\nCON,"), std::string::npos);
    EXPECT_TRUE(file("COMPANY.ACD").ends_with("\r\nEND\r\n"));
    ASSERT_EQ(taskrun("REMOTE").exit_code, 0);
    EXPECT_EQ(file("REMOTE.ACD").find("\r\nCON,"), std::string::npos);
}

}  // namespace

namespace {

// A run killed in the middle of its file, whose file is then gone (taken
// away, another diskette): run again, it says so and fails instead of
// filling the file with zeros up to where the killed run was.
TEST_F(ExportSteps, AKilledExportWhoseFileIsGoneFailsInsteadOfFillingItWithZeros) {
    const std::string path = tmp_.file("db/MAINE.ACD");
    RunRequest r;
    r.program = "taskrun";
    r.args = ann_runs("EXPMAINE");
    r.directory = tmp_.file("db");
    r.env = {{"PELLMARK_DRIVE_C", tmp_.file("db")}};
    r.kill_when = [&path] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return !ec && size > 20000;
    };
    const RunResult killed = run_program(r);
    ASSERT_TRUE(killed.timed_out) << killed.describe();
    const std::string before = file("MAINE.ACD");
    ASSERT_FALSE(before.ends_with("\r\nEND\r\n"));
    std::filesystem::remove(path);
    const RunResult again = taskrun("EXPMAINE", "Enter \"S\"");
    EXPECT_NE(again.exit_code, 0) << again.describe();
    EXPECT_TRUE(any_screen_shows(again, "is shorter than the run before left it")) << again.describe();
    EXPECT_EQ(file("MAINE.ACD").find('\0'), std::string::npos);
}

}  // namespace

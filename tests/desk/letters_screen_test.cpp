// The letters screen on the demo office: a new letter stored only once
// written, copies (onto a free name and onto a taken one), deletes with
// their pages, the check-out mark with its refusals and holders, PgUp and
// PgDn from the empty form, a letter held at another station, and the
// sent-letter activity written once a day and only for a letter sent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/desk_settings.h"
#include "desk/letters/letter_pages.h"
#include "desk/letters/letters_screen.h"
#include "desk/letters/letters_screen_records.h"
#include "lib/dates/calendar.h"
#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "tests/desk/demo_desk_fixture.h"
#include "tests/support/second_station.h"

namespace {

class LettersScreenTest : public DemoDeskFixture {
protected:
    // The control file and P3 stay open for the whole test because each run of the screen is given
    // their handles. P1 serves just to read the contact.
    void SetUp() override {
        DemoDeskFixture::SetUp();
        ASSERT_EQ(open_file(&control_, "CONTROL.SYS", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&p3_, "DEMO\\P3.DAT", kModeReadOnly), 0);
        int p1 = 0;
        ASSERT_EQ(open_file(&p1, "DEMO\\P1.DAT", kModeReadOnly), 0);
        // Contact numbers are keys of ten characters, set to the right with blanks in front.
        ASSERT_EQ(read_contact(p1, "         1", contact_), 0);
        close_file(p1);
        // The desk settings are shared by the whole program. They are reset here and again in
        // TearDown, so an option set by one test does not reach the next.
        reset_desk_settings();
    }
    void TearDown() override {
        reset_desk_settings();
        DemoDeskFixture::TearDown();
    }
    // The keys must also lead back out of the screen, which is why the scripts end in Esc.
    void run(const std::string& keys) {
        ASSERT_TRUE(keyboard_use_script(keys.c_str()));
        run_letters_screen(contact_, p3_, control_, 0);
    }
    // The stored letter (status of the read).
    int16_t stored(const char* code, LetterDefinition& letter) {
        // Each call opens P5 afresh and closes it again, so the answer comes from the stored
        // record and not from what the screen still holds. A status of 0 means that the letter was
        // found.
        int p5 = 0;
        EXPECT_EQ(open_file(&p5, "DEMO\\P5.DAT", kModeReadOnly), 0);
        const int16_t st = read_letter_definition(p5, code, letter);
        close_file(p5);
        return st;
    }
    bool exists(const char* code) {
        LetterDefinition l{};
        return stored(code, l) == 0;
    }
    // Each page's stored text, in key order.
    std::vector<std::string> pages(const char* code) {
        int p6 = 0;
        EXPECT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeReadOnly), 0);
        std::vector<std::string> out;
        const KeyText key = letter_key(code);
        // Every page number is tried, not just those the chain names. A gap is skipped, so pages
        // left behind by a delete or out of the chain still show up.
        for (int n = 1; n <= kLastLetterPage; ++n) {
            LetterPage page;
            if (read_letter_page(p6, key.c_str(), n, page) != 0) continue;
            // The text's length comes from the record's own length less the part before the text.
            // NULs between lines are kept, so comparing two letters compares their stored bytes.
            out.emplace_back(page.text, page.length - offsetof(LetterPage, text));
        }
        close_file(p6);
        return out;
    }
    void store(const LetterDefinition& letter) {
        int p5 = 0;
        ASSERT_EQ(open_file(&p5, "DEMO\\P5.DAT", kModeNormal), 0);
        ASSERT_EQ(store_letter(p5, letter), 0);
        close_file(p5);
    }
    std::string seen_row(size_t screen, int row) const {
        // A screen that was never kept gives an empty row, so the check fails instead of reading
        // past the end of the list.
        return screen < seen_screens().size() ? seen_screens()[screen][static_cast<size_t>(row)] : "";
    }
    // Looks through all the screens kept so far, including those of earlier runs. A test that
    // repeats a message must clear them first.
    bool seen(int row, const char* text) const {
        for (const auto& s : seen_screens())
            if (s[static_cast<size_t>(row)].find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> sent_activities() {
        int p4 = 0;
        EXPECT_EQ(open_file(&p4, "DEMO\\P4.DAT", kModeReadOnly), 0);
        std::vector<std::string> out;
        ActivityRecord a{};
        // Reading starts at the contact's first activity and follows key order. The loop ends at
        // the first record of another contact, or when a read fails.
        start_read(p4, 0, "         1");
        while (read_forward(p4, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, "         1", 10) == 0)
            if (std::string(a.activity_date, 8) == today())
                out.push_back(std::string(a.activity_date, 8) + " " + std::to_string(a.sequence) + " " +
                              std::string(note_line(a, 0)));
        close_file(p4);
        return out;
    }
    static std::string today() {
        // Eight characters of date and the closing NUL.
        char t[9];
        today_text(t);
        return t;
    }
    int control_ = 0, p3_ = 0;
    ContactRecord contact_{};
};

TEST_F(LettersScreenTest, ANewLetterIsStoredOnlyWhenWritten) {
    // Alone and among stations (where the new code's lock holds a place
    // for it until it is written or let go).
    for (const int16_t mode : {1, 2}) {
        // Closing all files ends the two handles from SetUp, so both are opened again once the
        // table is set up for the new mode. The table and multi_user must be given the same mode.
        close_all_files();
        init_file_table(mode);
        run_settings().multi_user = mode;
        ASSERT_EQ(open_file(&control_, "CONTROL.SYS", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&p3_, "DEMO\\P3.DAT", kModeReadOnly), 0);
        // Each pass needs its own code: NEWONE is already stored when the second pass begins, and
        // would no longer be a new letter.
        const std::string code = mode == 1 ? "NEWONE" : "NEWTWO";
        // Esc leaves an unknown code unwritten; F10 writes it with its settings.
        run("\"NOPE\" Enter Esc Esc");
        EXPECT_FALSE(exists("NOPE")) << mode;
        run("\"" + code + "\" \"A short note\" F10 Esc");
        LetterDefinition l{};
        ASSERT_EQ(stored(code.c_str(), l), 0) << mode;
        EXPECT_EQ(std::string(l.title, 12), "A short note");
        EXPECT_EQ(std::string(l.form_code, 6), "PLAIN ");
        // The plus hands EXPECT_EQ a plain number instead of a reference to the record's field.
        EXPECT_EQ(+l.left_margin, 8);
        EXPECT_EQ(+l.right_margin, 73);
        EXPECT_EQ(+l.first_page, 1);
        EXPECT_EQ(+l.last_page, 1);
        // The header names page 1 as first and last although no page is stored yet, so a reader of
        // the letter must cope with a first page that does not exist.
        EXPECT_TRUE(pages(code.c_str()).empty());
    }
}

TEST_F(LettersScreenTest, CopyingMakesTheNewLetterWithItsPagesOrOpensAnExistingOne) {
    // The pages are read before anything is copied, so the copy can be compared with them byte for
    // byte.
    const std::vector<std::string> intro = pages("INTRO1");
    ASSERT_EQ(intro.size(), 2u);
    // INTRO1 is marked as checked out to BOB first. This shows that a checked-out letter can be
    // copied and that the copy does not take over the mark.
    LetterDefinition marked{};
    ASSERT_EQ(stored("INTRO1", marked), 0);
    marked.checked_out = 'Y';
    std::memcpy(marked.holder, "BOB", 3);
    store(marked);

    run("\"INTRO1\" Enter F6 \"INTRO9\" Enter Esc Esc");
    LetterDefinition copy{};
    ASSERT_EQ(stored("INTRO9", copy), 0);
    EXPECT_EQ(std::string(copy.title, 27), "Introduction to Harbourside");
    EXPECT_NE(copy.checked_out, 'Y');
    EXPECT_EQ(pages("INTRO9"), intro);

    // A taken name opens that letter: nothing of INTRO1 goes over FOLL01.
    const std::vector<std::string> follow = pages("FOLL01");
    // The F10 after the taken name is the point of this run. It writes what the form holds, so had
    // the form kept INTRO1's fields, they would now land on FOLL01.
    run("\"INTRO1\" Enter F6 \"FOLL01\" Enter F10 Esc");
    LetterDefinition f{};
    ASSERT_EQ(stored("FOLL01", f), 0);
    EXPECT_EQ(std::string(f.title, 23), "Follow-up: first letter");
    EXPECT_EQ(pages("FOLL01"), follow);
}

TEST_F(LettersScreenTest, DeletingTakesTheHeaderAndEveryPage) {
    // Answering n must leave the letter in place, which the next check shows.
    run("\"INTRO1\" Enter F2 \"n\" Esc Esc");
    EXPECT_TRUE(exists("INTRO1"));
    // THANKU's pages are the last letter pages of P6.DAT.
    run("\"THANKU\" Enter F2 \"y\" Esc");
    EXPECT_FALSE(exists("THANKU"));
    EXPECT_TRUE(pages("THANKU").empty());
    // Both pages of INTRO1 are still there, so the delete kept to the pages under THANKU's own
    // key.
    EXPECT_EQ(pages("INTRO1").size(), 2u);
}

TEST_F(LettersScreenTest, ACheckedOutLetterIsNeitherDeletedNorEditedNorWritten) {
    // Checked out by Ctrl-Home; the next F10 writes the mark.
    run("\"FOLL02\" Enter Ctrl-Home \"x\" F10 Esc");
    LetterDefinition l{};
    ASSERT_EQ(stored("FOLL02", l), 0);
    EXPECT_EQ(l.checked_out, 'Y');
    EXPECT_EQ(std::string(l.holder, 3), "ANN");

    // One run tries all three ways to change the letter: delete, edit, and a new title followed by
    // F10. The two refusals are read from the screens, the third from the stored title, which must
    // be the old one.
    run("\"FOLL02\" Enter Break F2 Break \"x\" F3 Break \"x\" \"Changed title\" F10 Esc");
    EXPECT_TRUE(seen(22, "A checked-out letter cannot be deleted"));
    EXPECT_TRUE(seen(22, "A checked-out letter cannot be edited"));
    ASSERT_EQ(stored("FOLL02", l), 0);
    EXPECT_EQ(std::string(l.title, 24), "Follow-up: second letter");

    // Another user's letter stays checked out; one held by NNN or by nobody is let go.
    struct Case {
        const char* holder;
        const char* message;
        char after;
    };
    const Case cases[] = {{"BOB", "This letter is checked out to BOB", 'Y'},
                          {"NNN", "The letter is checked in", 'N'},
                          {"   ", "The letter is checked in", 'N'}};
    for (const Case& c : cases) {
        // The record read last is used again with another holder, so its other fields do not
        // change between cases. A holder is three bytes without a NUL, and three blanks mean
        // nobody.
        std::memcpy(l.holder, c.holder, 3);
        l.checked_out = 'Y';
        store(l);
        // Two of the cases expect the same message, so a screen left from the earlier one would
        // hide a failure in the later.
        seen_screens().clear();
        // On a checked-out letter Ctrl-Home checks it in, and F10 then stores the result. For BOB
        // the key is refused, so F10 must leave the Y in place.
        run("\"FOLL02\" Enter \"x\" Ctrl-Home Break \"x\" F10 Esc");
        EXPECT_TRUE(seen(22, c.message)) << c.holder;
        LetterDefinition after{};
        ASSERT_EQ(stored("FOLL02", after), 0);
        EXPECT_EQ(after.checked_out, c.after) << c.holder;
    }
}

TEST_F(LettersScreenTest, PageKeysFromTheEmptyForm) {
    // Before "L" lie no letters; after it the first in code order.
    run("PgUp Break \"x\" PgDn Break Esc Esc");
    // Screen 0 is the one at the first Break, after PgUp. Screen 1 is the one at the second, after
    // PgDn, with the code in row 6 and the title in row 7.
    EXPECT_NE(seen_row(0, 22).find("There is no further letter"), std::string::npos);
    EXPECT_NE(seen_row(1, 6).find("FAXCVR"), std::string::npos);
    EXPECT_NE(seen_row(1, 7).find("Fax cover note"), std::string::npos);
}

TEST_F(LettersScreenTest, ALetterHeldAtAnotherStationIsNotOpened) {
    close_all_files();
    init_file_table(2);
    run_settings().multi_user = 2;
    ASSERT_EQ(open_file(&control_, "CONTROL.SYS", kModeReadOnly), 0);
    ASSERT_EQ(open_file(&p3_, "DEMO\\P3.DAT", kModeReadOnly), 0);
    const std::string db = (std::filesystem::current_path() / "DEMO").string();
    // The other station holds the record by its full key, L and the code, until this object goes
    // at the end of the test.
    SecondStation station(db, "P5.DAT", "LINTRO1");
    // Without the lock in place the screen would simply open the letter, and the test would say
    // nothing about refusals.
    ASSERT_TRUE(station.holding());
    run("\"INTRO1\" Break \"x\" Esc");
    EXPECT_NE(seen_row(0, 22).find("This letter is in use at another station"), std::string::npos);
    LetterDefinition l{};
    // The other station still holds the record here, yet a plain read through a read-only handle
    // succeeds.
    ASSERT_EQ(stored("INTRO1", l), 0);
    EXPECT_EQ(std::string(l.title, 27), "Introduction to Harbourside");
}

TEST_F(LettersScreenTest, TheSentLetterIsRecordedOnceADayAndOnlyWhenSent) {
    desk_settings().option_words[kOptionLetters] = 1;
    run_settings().output.destination = kToFile;
    // A print left on the printer set-up (Esc) sends nothing: nothing recorded.
    run("\"THANKU\" Enter F9 Esc Esc Esc");
    EXPECT_TRUE(sent_activities().empty());

    LetterDefinition thanks{}, intro{};
    ASSERT_EQ(stored("THANKU", thanks), 0);
    ASSERT_EQ(stored("INTRO1", intro), 0);
    // The activity is written by direct calls, without a real print. The second call for THANKU on
    // the same day succeeds but adds no record, so INTRO1 gets sequence 1 and not 2.
    ASSERT_TRUE(record_sent_letter(contact_, thanks, false));
    ASSERT_TRUE(record_sent_letter(contact_, thanks, false));
    ASSERT_TRUE(record_sent_letter(contact_, intro, true));
    const std::string day = today();
    // The title of 27 characters is padded to 30 and followed by one blank, which makes the four
    // blanks before "via FAX".
    EXPECT_EQ(sent_activities(),
              (std::vector<std::string>{day + " 0 Sent letter: THANKU Thank you for your order",
                                        day + " 1 Sent letter: INTRO1 Introduction to Harbourside    via FAX"}));
    // The caller's contact is updated in memory too, and its last activity is the fax, written
    // last.
    EXPECT_EQ(std::string(contact_.last_activity_date, 8), day);
    EXPECT_EQ(std::string(contact_.last_activity_code, 3), "FXS");
}

TEST_F(LettersScreenTest, TheFaxAsksForANumberAndACallTypeFirst) {
    // Esc at the number sends nothing; a number typed stays with the
    // contact, the call type asked for serves the fax only.
    std::memset(contact_.fax, ' ', sizeof contact_.fax);
    contact_.dial_type = ' ';
    run("\"THANKU\" F8 Esc Esc Esc");
    EXPECT_TRUE(field_is_blank(contact_.fax));
    seen_screens().clear();
    run("\"THANKU\" F8 \"2075550199\" Break \"3\" \"x\" Esc Esc Esc");
    ASSERT_FALSE(seen_screens().empty());
    EXPECT_NE(seen_row(0, 23).find("Enter the Call Type:"), std::string::npos);
    EXPECT_EQ(std::string(contact_.fax, 10), "2075550199");
    // The 3 typed at the question went to the fax alone. Keeping it would stop the question from
    // coming up for the next fax.
    EXPECT_EQ(contact_.dial_type, ' ');
}

TEST_F(LettersScreenTest, TheEditorNeedsAFormOf16To99Lines) {
    int parm = 0;
    ASSERT_EQ(open_file(&parm, "PARM.SYS", kModeNormal), 0);
    for (const auto& [code, lines] : {std::pair{"SHORT1", 10}, std::pair{"LONG99", 120}}) {
        FormRecord f{};
        f.length = sizeof f;
        // The copy takes as many bytes as the key holds, so F and the code together must be at
        // least that long. Both codes have six characters.
        std::memcpy(f.key, (std::string("F") + code).data(), sizeof f.key);
        f.lines_per_page = static_cast<int16_t>(lines);
        ASSERT_EQ(write_record(parm, (std::string("F") + code).c_str(), &f), 0);
    }
    // The two form records are written and the file closed before the screen looks for them.
    close_file(parm);
    struct Case {
        const char* form;
        const char* message;
    };
    // 10 lines lie below the lowest count of 16 and 120 above the highest of 99. NOFORM was not
    // written above, so no record is found for it.
    const Case cases[] = {
        {"SHORT1", "The form must have at least 16 lines per page"},
        {"LONG99", "The form has more than 99 lines per page"},
        {"NOFORM", "The form record of this letter is missing"},
    };
    for (const Case& c : cases) {
        seen_screens().clear();
        run(std::string("\"INTRO1\" Enter \"") + c.form + "\" F3 Break \"x\" Esc Esc");
        ASSERT_FALSE(seen_screens().empty()) << c.form;
        EXPECT_NE(seen_row(0, 22).find(c.message), std::string::npos) << c.form;
    }
    // F3 was refused each time, so the letter still has the two pages it started with.
    EXPECT_EQ(pages("INTRO1").size(), 2u);
}

TEST_F(LettersScreenTest, APageIsReadWithinItsOwnRecordAndItsLinksInRange) {
    // No NUL in 300 characters, and a next page that no key can name.
    std::string bytes(15 + 300, 'x');
    // The length word counts the whole record, 15 + 300 = 315 bytes, so at first it agrees with
    // what is stored.
    uint16_t length_word = static_cast<uint16_t>(bytes.size());
    // The page number takes two digits in the key, so 150 cannot name a page.
    const int16_t previous = 0, next = 150;
    std::memcpy(&bytes[0], &length_word, 2);
    std::memcpy(&bytes[2], "LDAMAGE01", 9);
    std::memcpy(&bytes[11], &previous, 2);
    std::memcpy(&bytes[13], &next, 2);
    int p6 = 0;
    ASSERT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeNormal), 0);
    ASSERT_EQ(write_record_bytes(p6, "LDAMAGE01", bytes.data(), bytes.size()), 0);
    std::vector<char> lines(3 * kPageLineStride);
    PageLinks links{};
    ASSERT_EQ(load_page_lines(p6, "LDAMAGE", 1, lines.data(), 3, links), 0);
    // The first line takes as many characters as a line holds. The rest of the 300 is dropped, not
    // carried, so the second line is blank.
    EXPECT_EQ(std::string(lines.data(), kPageLineChars), std::string(kPageLineChars, 'x'));
    EXPECT_EQ(std::string(&lines[kPageLineStride], kPageLineChars), std::string(kPageLineChars, ' '));
    // A link out of range is read as 0, which means no next page, and so ends the chain here.
    EXPECT_EQ(links.next, 0);

    // Stored again: each line without its trailing blanks and a NUL.
    ASSERT_EQ(store_page_lines(p6, "LDAMAGE", 1, lines.data(), 3, PageLinks{0, 2}), 0);
    LetterPage page;
    ASSERT_EQ(read_letter_page(p6, "LDAMAGE", 1, page), 0);
    // The parts are 15 bytes before the text, one full line with its NUL, and a single NUL for
    // each of the two blank lines.
    EXPECT_EQ(+page.length, 15 + kPageLineChars + 1 + 2);
    EXPECT_EQ(+page.next_page, 2);

    // A length word beyond the bytes stored: said, and the page left alone.
    length_word = 13310;
    std::memcpy(&bytes[0], &length_word, 2);
    // The record still has 315 bytes, while its length word now claims 13310.
    ASSERT_EQ(write_record_bytes(p6, "LDAMAGE01", bytes.data(), bytes.size()), 0);
    ASSERT_TRUE(keyboard_use_script("Break \"x\""));
    EXPECT_EQ(load_page_lines(p6, "LDAMAGE", 1, lines.data(), 3, links), kDamagedRecord);
    // The message names the letter by its code, without the L that begins the key.
    EXPECT_NE(seen_row(0, 22).find("Page 1 of letter DAMAGE is damaged"), std::string::npos);
    close_file(p6);
}

}  // namespace

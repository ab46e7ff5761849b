// The layout compiler: layout texts and the band code or compile error
// they give, against the office's contact dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "reports/layout_compiler.h"
#include "reports/report_fields.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

// Turns layout texts into layout records, compiles them and compares the resulting band code, as
// hex, with the expected bytes. SetUp loads the contact and company dictionaries and defines T1 as
// the one calculated field. compile() builds the record and leaves the result in out_, which
// code() and the tests then read. The messages shown on the way are checked through the recorder
// of the base fixture.
class LayoutCompile : public ReportOffice {
protected:
    void SetUp() override {
        ReportOffice::SetUp();
        load_report_dictionary(own_, contacts_);
        load_report_dictionary(company_, companies_);
        // The other calculated fields stay blank and therefore undefined; the cases that refuse T2
        // depend on it.
        std::memset(&header_, ' ', sizeof header_);
        // The width 9 and the 2 decimals reappear as the bytes 09 02 in the expected code of [T1].
        header_.calc[0].kind = '$';
        header_.calc[0].width = 9;
        header_.calc[0].decimals = 2;
        std::memset(header_.calc[0].formula, ' ', sizeof header_.calc[0].formula);
        std::memcpy(header_.calc[0].formula, "[57]", 4);
        bind_no_values(refs_, none_);
        // Adds T1 to the contact dictionary under number 61, one past the field count of 60. That
        // is the 3d in its code, and it is why 62 stands for T2 in the break cases.
        ASSERT_EQ(prepare_report_fields(own_, refs_, values_, header_, calcs_, false), 0);
    }

    // Compiles the lines (joined with zero bytes) and returns 1 or 0.
    int compile(const std::string& text, bool company_items = false, const ReportVariant& variant = kStepReport) {
        // A new zero-filled record for each call, so no bytes of an earlier, longer layout follow
        // this one.
        layout_ = std::make_unique<ReportLayout>();
        std::string bytes = text;
        std::replace(bytes.begin(), bytes.end(), '\n', '\0');
        bytes += '\0';
        // Returns -1 so that a text too big for the record is not mistaken for the compiler's own
        // refusal, which is 0.
        if (bytes.size() > sizeof layout_->lines) return -1;
        std::memcpy(layout_->lines, bytes.data(), bytes.size());
        // The length is counted from the start of the record, not from the first line, so the text
        // offset is part of it.
        layout_->length = static_cast<uint16_t>(kLayoutTextOffset + bytes.size());
        LayoutTarget target;
        target.own = &own_;
        // A null company dictionary makes the compiler treat braces as ordinary text.
        target.company = company_items ? &company_ : nullptr;
        target.header = &header_;
        target.variant = variant;
        return compile_report_layout(out_, *layout_, target);
    }
    // The code bytes from offset 30 up to its length, in hex.
    std::string code() const {
        std::string hex;
        const auto* b = reinterpret_cast<const unsigned char*>(&out_.code);
        // The length is counted from the start of the code block, like the offset, so it serves
        // directly as the end of the loop.
        for (size_t i = kFirstCodeOffset; i < out_.code.length; ++i) {
            // Two hex digits and the closing zero byte; the cast to unsigned char in the block
            // above keeps a byte such as ff from growing to eight digits.
            char two[4];
            std::snprintf(two, sizeof two, "%02x", b[i]);
            hex += two;
        }
        return hex;
    }
    static std::string hex(const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            char two[4];
            std::snprintf(two, sizeof two, "%02x", c);
            out += two;
        }
        return out;
    }

    ReportDictionary own_, company_;
    ReportDefinition header_{};
    FieldRef refs_[kReportFieldSlots] = {};
    unsigned char none_[kNoValueSize] = {};
    SystemValues values_;
    CalcState calcs_[kCalcFields];
    // Kept after compile() so that a test can alter the record's bytes and compile it again.
    std::unique_ptr<ReportLayout> layout_;
    CompiledLayout out_{};
};

struct Case {
    const char* name;
    std::string layout;
    std::string code;       // hex of the code from offset 30, the last ff included
    bool company_items = false;
};

TEST_F(LayoutCompile, LayoutTextsGiveTheirBandCode) {
    const std::string dashes(40, '-');
    // Text code is 01, the column, a size that counts its own three leading bytes, then the
    // characters; 02 ends the line and ff the band. In "TOTAL:" the size is 3 + 6 = 09, and AMOUNT
    // starts at column 6 + 8 = 14, or 0e. A run is 0c, the column, the count and the character, so
    // forty dashes give 0c 00 28 2d.
    const Case cases[] = {
        {"header line only", "[HEADER]", "ff0bff"},
        {"eight blanks split the text", "TOTAL:        AMOUNT", "010009" + hex("TOTAL:") + "010e09" + hex("AMOUNT") + "02ff"},
        {"six blanks stay in it", "TOTAL:      AMOUNT", "010015" + hex("TOTAL:      AMOUNT") + "02ff"},
        {"a run of one character", dashes, "0c00282d02ff"},
        {"an indented run is text", "  " + dashes, "01022b" + hex(dashes) + "02ff"},
        {"capitals lost to a rep column", "[25U.2]", "04190200" "1e00" "02ff"},
        {"date style", "[12B]", "060c4200080002ff"},
        {"date width", "[12(6)]", "060c0000060002ff"},
        {"date width at most 8", "[12(20)]", "060c0000080002ff"},
        {"band after text drops the text", "[CONTACT] NAME", "ffff"},
        {"first line END", "[END]\n[22]", "ffff"},
        {"braces are text without the company file", "{27}", "010007" + hex("{27}") + "02ff"},
        {"braces are the company's with it", "{42}", "182a000003" "0002ff", true},
        {"a calculated field", "[T1]", "05" "3d" "00000902" "02ff"},
        {"a prompt and its column", "   [P2:Region]", "0d0200031e0002ff"},
        {"page control", "[PAGE]\n[FF]\n[PAGE=1]", "0f020f021002ff"},
        {"code description of a coded field", "[59D]", "033b000003" "0049" "02ff"},
        {"widened company name", "[22+]", "04160000" "3c00" "02ff"},
        {"notes line 60", "[17.60]", "04113c00" "4e00" "02ff"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(compile(c.layout, c.company_items), 1) << c.name;
        EXPECT_EQ(code(), c.code) << c.name;
    }
}

TEST_F(LayoutCompile, BandsBreaksAndNoBreakAreRecorded) {
    ASSERT_EQ(compile("[HEADER]\nPage [2]\n[SUBTOTAL1 27]\n[BRK2 22(10)]\n[SUB3 58(30)]\n[NO BREAK]\n"
                      "[CONTACT]\n[CONTACT]\n[35]\n[END]\nignored [22]"),
              1);
    const BandCode& b = out_.code;
    // Opening a band first writes the 0xFF that ends the code before it. That byte takes offset
    // 30, so the header's own code begins at 31.
    EXPECT_EQ(b.band_start[kBandHeader - 1], 31);
    // Break fields and widths are indexed from the first subheading band, while band_start is
    // indexed from band 1.
    EXPECT_EQ(b.break_field[kBandSubtotal1 - kBandSubhead1], 27);
    // The layout gives no width here, so it is the state field's own two characters; the next
    // break narrows its field to 10 explicitly.
    EXPECT_EQ(out_.break_widths[kBandSubtotal1 - kBandSubhead1], 2);
    EXPECT_EQ(b.break_field[kBandSubhead2 - kBandSubhead1], 22);
    EXPECT_EQ(out_.break_widths[kBandSubhead2 - kBandSubhead1], 10);
    EXPECT_EQ(out_.break_widths[kBandSubtotal3 - kBandSubhead1], 8);   // a date: at most 8
    EXPECT_TRUE(out_.no_break);
    // The later CONTACT is the band: its code follows the first one's 0xFF.
    const unsigned char* detail = band_code(b, kBandDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail[0], kOpTextField);
    EXPECT_EQ(detail[-1], kOpEndBand);
    // The first CONTACT is empty, so the 0xFF that closes it directly follows the one that closed
    // the code before it.
    EXPECT_EQ(detail[-2], kOpEndBand);
    EXPECT_EQ(band_code(b, kBandTotal), nullptr);
    // Text after [END] is not compiled, so it raises no message either.
    EXPECT_TRUE(shown_numbers().empty());
}

struct Refused {
    const char* layout;
    int message;
    const char* argument;     // the first thing the message names
};

// A bad item costs only itself: the compile still returns 1. The message names the item in
// capitals, so "[p0]" is reported as P0.
TEST_F(LayoutCompile, BadItemsAreDroppedWithTheirMessage) {
    const Refused cases[] = {
        {"[T0]", kMsgBadItem, "T0"},
        {"[T10]", kMsgBadItem, "T10"},
        {"[T2]", kMsgBadItem, "T2"},            // T2 is not defined
        {"[p0]", kMsgBadItem, "P0"},
        {"[P10:Name]", kMsgBadItem, "P10:NAME"},
        {"[0]", kMsgFieldNotInDictionary, "0"},
        {"[60]", kMsgFieldNotInDictionary, "60"},   // the field count itself names nothing
        {"[name]", kMsgFieldNotInDictionary, "NAME"},
        {"Amount]", kMsgFieldNotInDictionary, "AMOUNT"},
        {"[26D]", kMsgNotCodedField, "26"},
        {"[17.0]", kMsgBadItem, "17.0"},
        {"[17.61]", kMsgBadItem, "17.61"},
        {"[SUB1 250]\n", kMsgFieldNotInDictionary, "250"},
        {"[SUB1 62]\n", kMsgFieldNotInDictionary, "62"},   // T2 by its number: not defined
    };
    for (const Refused& r : cases) {
        g_shown.clear();
        // The break cases bring their own line end, because text on the same line as a band is
        // dropped and "after" would never print.
        ASSERT_EQ(compile(std::string(r.layout) + " after"), 1) << r.layout;
        EXPECT_EQ(shown_numbers(), std::vector<int>{r.message}) << r.layout;
        // The check above does not stop the test when it fails, so the list is tested before it is
        // indexed.
        if (!g_shown.empty() && !g_shown[0].args.empty()) {
            EXPECT_EQ(g_shown[0].args[0], r.argument) << r.layout;
        }
        // Zero means that no break was set.
        EXPECT_EQ(out_.code.break_field[kBandSubtotal1 - kBandSubhead1], 0) << r.layout;
        // The rest of the line still prints.
        EXPECT_NE(code().find(hex("after")), std::string::npos) << r.layout;
    }
}

TEST_F(LayoutCompile, TheDesksVariantHasNoCalculatedFieldsNoBreakOrPageNumberReset) {
    struct DeskCase {
        const char* layout;
        std::string code;
        std::vector<int> messages;
    };
    // A dropped item still takes up its width in the line. "[T1] after" puts the text at column 4
    // + 1 = 5, and "[22 TOTAL] after" at 10 + 1 = 11, or 0b. [PAGE=1] gives the plain page code
    // 0f, where the step's report gives 10.
    const DeskCase cases[] = {
        {"[PAGE=1]", "0f02ff", {}},
        {"[T1] after", "010508" + hex("after") + "02ff", {kMsgFieldNotInDictionary}},
        {"[22 TOTAL] after", "010b08" + hex("after") + "02ff", {}},
        {"[P1:REGION]", "0d0100001e0002ff", {}},
    };
    for (const DeskCase& c : cases) {
        g_shown.clear();
        ASSERT_EQ(compile(c.layout, false, kDeskReport), 1) << c.layout;
        EXPECT_EQ(code(), c.code) << c.layout;
        EXPECT_EQ(shown_numbers(), c.messages) << c.layout;
        if (!c.messages.empty() && !g_shown.empty() && !g_shown[0].args.empty()) {
            EXPECT_EQ(g_shown[0].args[0], "T1");
        }
    }
    ASSERT_EQ(compile("[NO BREAK]\n[CONTACT]\n[22]", false, kDeskReport), 1);
    EXPECT_FALSE(out_.no_break);
    // The last case of the loop above used prompt 1 and out_ is shared, so this also shows that a
    // compile clears the prompts of the one before.
    EXPECT_EQ(out_.prompts.used[0], false);
    ASSERT_EQ(compile("[P1:REGION]", false, kDeskReport), 1);
    EXPECT_TRUE(out_.prompts.used[0]);
    // The label is blank-padded without a closing zero byte, so the string is built from an
    // explicit ten characters.
    EXPECT_EQ(std::string(out_.prompts.slots[0].label, 10), "REGION    ");
}

// Unlike a bad item, an open bracket ends the whole compile with 0.
TEST_F(LayoutCompile, AnItemOpenAtTheLineEndFailsTheCompile) {
    EXPECT_EQ(compile("[CONTACT]\n[22 and more"), 0);
    EXPECT_EQ(shown_numbers(), std::vector<int>{kMsgItemNotClosed});
}

TEST_F(LayoutCompile, OnlyTheRecordAndItsFirst66LinesAreRead) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "x\n";
    ASSERT_EQ(compile(text), 1);
    EXPECT_EQ(code().size() / 2, 66u * 5 + 1);   // 66 fills of one 'x' and line ends, then 0xFF
    // Bytes the record does not hold are never read, even without a zero byte.
    ASSERT_EQ(compile("[CONTACT]\nab"), 1);
    // Shortens the record to the band line, its zero byte and the single letter a.
    layout_->length = static_cast<uint16_t>(kLayoutTextOffset + std::strlen("[CONTACT]") + 1 + 1);
    // Overwrites the b and the closing zero byte, so only the length can stop the compiler.
    // Reading on would bring in the c and a company field; the expected code has a single a.
    std::memcpy(layout_->lines + 11, "c[22]", 5);
    ASSERT_EQ(compile_report_layout(out_, *layout_, LayoutTarget{&own_, nullptr, &header_}), 1);
    EXPECT_EQ(code(), "ff0c0001" "61" "02ff");
}

TEST_F(LayoutCompile, CodeThatWouldPassItsBlockIsRefused) {
    std::string text;
    std::string line;
    for (int i = 0; i < 50; ++i) line += "[35]";
    // Each of the 3300 items compiles to six bytes, and with the 66 line ends that is 19866 bytes
    // of code. The text itself fits the record, or compile() would return -1 instead of 0.
    for (int i = 0; i < 66; ++i) text += line + "\n";
    EXPECT_EQ(compile(text), 0);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_NE(g_shown[0].text.find("too long"), std::string::npos);
}

}  // namespace
}  // namespace report_test

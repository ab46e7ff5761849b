// The merge methods' byte formats: the names each scan lists (cut names,
// duplicates, names that are no merge fields, kind 5's skipped bytes, a
// document that ends inside a mark), the values a data file can never be
// broken by, and kind 1's merge document from a short template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "letters/merge_documents.h"

namespace {

std::string names(const MergeNameList& list) {
    std::string out;
    for (const std::string& n : list.names) out += n + "|";
    return out;
}

std::string body(const std::string& text) { return std::string(128, 'H') + text; }

TEST(MergeDocuments, EachScanListsItsNames) {
    const struct {
        char kind;
        std::string document;
        const char* listed;
    } cases[] = {
        {'1', body("\xae" "ADDRESS\xaf \xae" "f21\xaf \xae" "F21\xaf"), "f21|"},
        {'1', body("\xae" "F2\r\n3\xaf"), "F2|"},
        {'1', std::string(100, 'x') + "\xae" "F9\xaf", ""},
        {'2', std::string("\0\0\0\0\x08\0\0\0", 8) + "\x06" "fld7^\x06" "FLD12^\x06" "FLD13^\x06" "FLD20^\x06" "FLD21^\x06" "NAME^",
         "FLD7|FLD12|FLD21|"},
        {'3', std::string("\0\0\0\0\0\0\0\0", 8) + "6\xde" "FLD21?X~\xde" "FLD22~", "FLD21|"},
        {'5', std::string("\0\0\0\0\0\0\0\0", 8) + "\xdeL\x01\xde" "FLD21\xde" "\xdeL\x02\x03", "FLD21|"},
        {'4', body("&FLD21& and &FLD22/O&\r\n"), "FLD21|FLD22|"},
        {'4', body("&Dear& &FLD21&"), "FLD21|"},
        {'4', body("&\r\nFLD21& &FLD22&"), "FLD22|"},
        {'4', body("&fld21&\x1a&FLD22&"), "FLD21|"},
    };
    for (const auto& c : cases) {
        MergeNameList list;
        if (c.kind == '1') scan_doc_names(c.document, list);
        else if (c.kind == '4') scan_dot_names(c.document, list);
        else scan_codes_names(c.kind, c.document, list);
        EXPECT_EQ(names(list), c.listed) << c.kind << " " << c.document.substr(c.document.size() > 128 ? 128 : 0);
    }
}

// A quote doubled wherever it stands; a separator byte dropped.
TEST(MergeDocuments, NoValueShiftsTheFieldsAfterIt) {
    EXPECT_EQ(quoted_values_line({"\"Best\" Co", "Smith \"Jr\"", "a,b"}),
              "\"\"\"Best\"\" Co\",\"Smith \"\"Jr\"\"\",\"a,b\"\r\n");
    EXPECT_EQ(codes_contact_record('2', {"A\x12" "B\x05" "C\xde" "D"}), "ABCD\x12\n\x05\n");
    EXPECT_EQ(codes_contact_record('3', {"x\xde"}).substr(0, 2), "x\xde");
    EXPECT_EQ(codes_contact_record('3', {"x\xde"})[2], '\x31');
}

TEST(MergeDocuments, ThePrefixIsNoLongerThanTheDocument) {
    EXPECT_EQ(codes_prefix(std::string("WPC\0\xff\0\0\0ab", 10)), std::string("WPC\0\xff\0\0\0ab", 10));
    EXPECT_EQ(codes_prefix(std::string("WPC\0\0\0\0\0ab", 10)), "");
    EXPECT_EQ(codes_prefix("WPC"), "");
}

TEST(MergeDocuments, KindOnesMergeDocumentReplacesTheTemplatesFirstTwoLines) {
    const std::string header(128, 'T');
    EXPECT_EQ(doc_merge_document(header + "one\r\ntwo\r\nrest\x1a", "D", "L"),
              header + "\xae" "DATA D" + std::string(39, ' ') + "\xaf\r\n\xae" "INCLUDE L" + std::string(39, ' ') +
                  "\xaf\r\nrest\x1a");
    // A template with fewer lines gives the two lines alone.
    EXPECT_EQ(doc_merge_document(header, "D", "L").size(), 128u + 49 + 52);
    MergeNameList none;
    EXPECT_EQ(dot_merge_document(header + "x", "D", none, "L"), header + ".df D\r\n.fi L\r\n.pa \r\n");
}

}  // namespace

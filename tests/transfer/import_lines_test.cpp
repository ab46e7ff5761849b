// The import's line readers: comma-delimited fields with quotes, limits
// and lines that cannot be read whole; DOS text lines from a file; the
// three date rules; the DOS file pattern.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/file_search.h"
#include "platform/dos/plain_file.h"
#include "tests/support/temp_dir.h"
#include "transfer/import_lines.h"

namespace {

struct FieldsCase {
    const char* line;
    size_t limit;
    FieldsRead read;
    std::vector<std::string> fields;
};

TEST(ImportFields, QuotesBlanksAndLimitsAsTheReaderTakesThem) {
    const FieldsCase cases[] = {
        {"\"Smith, John\"", 84, FieldsRead::kWhole, {"Smith, John"}},
        {"  \"A\"", 84, FieldsRead::kWhole, {"A"}},
        {"A\"B", 84, FieldsRead::kWhole, {"A\"B"}},
        {"   ", 84, FieldsRead::kWhole, {""}},
        {"\"Hale \"\"Q\"\" Tools, Inc\",XE", 84, FieldsRead::kWhole, {"Hale \"Q\" Tools, Inc", "XE"}},
        {"a,,b,", 84, FieldsRead::kWhole, {"a", "", "b", ""}},
        {"a\rb", 84, FieldsRead::kWhole, {"a", "b"}},
        // The limit counts the text, not its quotes: no quote is left over.
        {"\"abcdef\",x", 3, FieldsRead::kWhole, {"abc", "x"}},
        {"abcdef,x", 3, FieldsRead::kWhole, {"abc", "x"}},
        {"a,\"open,b", 84, FieldsRead::kOpenQuote, {"a"}},
        {"", 84, FieldsRead::kWhole, {}},
    };
    for (const FieldsCase& c : cases) {
        std::vector<std::string> fields;
        EXPECT_EQ(split_delimited_fields(c.line, c.limit, &fields), c.read) << c.line;
        if (c.read == FieldsRead::kWhole) {
            EXPECT_EQ(fields, c.fields) << c.line;
        }
    }
    std::string many = "x";
    for (int i = 0; i < 199; ++i) many += ",x";
    std::vector<std::string> fields;
    EXPECT_EQ(split_delimited_fields(many, 84, &fields), FieldsRead::kTooManyFields);
    many.erase(many.size() - 2);
    EXPECT_EQ(split_delimited_fields(many, 84, &fields), FieldsRead::kWhole);
    EXPECT_EQ(fields.size(), 199u);
}

TEST(ImportFields, TheTagIsTheFirstFieldAndATagAloneHasNoRest) {
    std::string tag;
    std::string_view rest;
    ASSERT_TRUE(split_delimited_tag("R,1,2", &tag, &rest));
    EXPECT_EQ(tag, "R");
    EXPECT_EQ(rest, "1,2");
    ASSERT_TRUE(split_delimited_tag("END", &tag, &rest));
    EXPECT_EQ(tag, "END");
    EXPECT_TRUE(rest.empty());
}

// One date in every form the normal rule knows gives the same date; a
// two-digit year below 32, or a text whose two-digit parts are all 31 or
// below, gives none.
TEST(ImportDates, TheNormalRuleTakesEveryFormOfOneDate) {
    for (const char* text : {"03/06/95", "030695", "950306", "03/06/1995", "1995/03/06", "19950306", "03061995",
                             "95/03/06", "  030695"})
        EXPECT_EQ(normalize_import_date(text), "19950306") << text;
    for (const char* text : {"030620", "01/02/03", "1995", "03-06/95", "0306199"})
        EXPECT_EQ(normalize_import_date(text), std::string(8, '\0')) << text;
}

// The update-every-match path puts two-digit years below 50 in the 2000s;
// activity lines put them in the 1900s.
TEST(ImportDates, TheUpdatePathAndActivityLinesTakeTheirOwnForms) {
    const struct {
        const char* text;
        const char* update;
        const char* activity;
    } cases[] = {
        {"030649", "20490306", "19490306"},
        {"030650", "19500306", "19500306"},
        {"03061995", "19950306", "19950306"},
        {"03/06/1995", "19950306", "19950306"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(update_path_date(c.text, false), c.update) << c.text;
        EXPECT_EQ(activity_line_date(c.text), c.activity) << c.text;
    }
    EXPECT_EQ(update_path_date("03/06/49", false), "20490306");
    // The fixed-field update path takes every 8-character text as MM/DD/YY.
    EXPECT_EQ(update_path_date("03/06/95", true), "19950306");
    EXPECT_EQ(update_path_date("1995", false), "1995");
    EXPECT_EQ(activity_line_date("1995"), "        ");
}

TEST(ImportText, DosLinesWithTheirOffsetsAndRawBytes) {
    TempDir tmp(true);
    const std::string path = tmp.file("in.txt");
    std::ofstream(path, std::ios::binary) << "one\r\ntwo\n\r\nlast" << '\x1a' << "after";
    int error = 0;
    const int fd = dos::open_file_for_reading(path, &error);
    ASSERT_GE(fd, 0);
    ImportTextReader in;
    in.adopt(fd);
    std::string line, raw;
    ASSERT_EQ(in.next_line(&line, &raw, 10), LineRead::kLine);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(raw, "one\r\n");
    EXPECT_EQ(in.position(), 5);
    ASSERT_EQ(in.next_line(&line, &raw, 10), LineRead::kLine);
    EXPECT_EQ(line, "two");
    ASSERT_EQ(in.next_line(&line, &raw, 10), LineRead::kLine);
    EXPECT_EQ(line, "");
    ASSERT_EQ(in.next_line(&line, &raw, 10), LineRead::kLine);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(in.next_line(&line, &raw, 10), LineRead::kEnd);
}

// A line over the limit is told with the reader inside it: the rest of
// the file comes raw, in blocks, nothing held whole.
TEST(ImportText, ALineOverTheLimitIsToldAndTheRestComesRaw) {
    TempDir tmp(true);
    const std::string path = tmp.file("in.txt");
    const std::string body = std::string(kFixedLineLimit, 'x') + "\r\n" + std::string(kFixedLineLimit + 1, 'y') +
                             "\r\nz\r\n";
    std::ofstream(path, std::ios::binary) << body << '\x1a' << "after";
    int error = 0;
    ImportTextReader in;
    in.adopt(dos::open_file_for_reading(path, &error));
    std::string line, raw;
    EXPECT_EQ(in.next_line(&line, &raw, kFixedLineLimit), LineRead::kLine);
    EXPECT_EQ(line.size(), kFixedLineLimit);
    ASSERT_EQ(in.next_line(&line, &raw, kFixedLineLimit), LineRead::kTooLong);
    std::string rest = raw;
    in.rest([&](const std::string& piece) { rest += piece; });
    EXPECT_EQ(rest, body.substr(kFixedLineLimit + 2));
}

TEST(ImportFiles, PatternsMatchWithoutCaseInSortedOrder) {
    EXPECT_TRUE(dos::name_matches("leads1.acd", "LEADS*.ACD"));
    EXPECT_TRUE(dos::name_matches("LEADS.ACD", "LEAD?.*"));
    EXPECT_FALSE(dos::name_matches("LEADS.ACD.REJ", "*.ACD"));
    EXPECT_FALSE(dos::name_matches("X.ACD", "??.ACD"));
    TempDir tmp(true);
    for (const char* n : {"b2.acd", "A1.ACD", "c3.txt", "B1.acd"}) std::ofstream(tmp.file(n)) << "x";
    const std::vector<std::string> found = dos::find_files(tmp.file(""), "*.ACD");
    EXPECT_EQ(found, (std::vector<std::string>{"A1.ACD", "B1.acd", "b2.acd"}));
}

}  // namespace

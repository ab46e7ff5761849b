// The company REPORT and the CONTACTS listing over the office's companies:
// the company address block by the shared library's rules with the
// company's fields under the template's numbers, the company band table,
// breaks by year and month, and the listing of contacts and activities.
#include <gtest/gtest.h>

#include <string>

#include "reports/company_report.h"
#include "reports/contacts_listing.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

// Companies 1 (kept from the office), 2 and 3; Canada's template names the
// state and the country by their descriptions.
const char kCompanies[] = R"(
codes:
  "3": [[NS, Nova Scotia]]
countries:
  - {code: CA, name: Canada, template: ["[22]", "[26] [27D]", "[50D]", "", "", "", "", ""]}
companies:
  - {number: "1", name: Casco Marine, city: Portland, state: ME, zip: "04101", owner: "JDS ",
     fields: {Industry: NE, Since: "19940105"}}
  - {number: "2", name: Whitcomb Law, city: Boston, state: MA, zip: "02108", owner: "JDS ",
     fields: {Industry: CA, Since: "19940120"}}
  - {number: "3", name: Maritime Insurance, city: Halifax, state: NS, country: CA, owner: "JDS ",
     fields: {Since: "19940301"}}
)";

std::string company_report(const char* code, const std::string& layout) {
    return std::string(kCompanies) + "\n" + report(code, "PLAIN", layout, "    company: true\n");
}

std::string row(const std::string& text) { return text + "\r\n"; }
std::string at(int column, const std::string& a, const std::string& b) {
    std::string line = a;
    line.resize(static_cast<size_t>(column), ' ');
    return row(line + b);
}

class CompanyReports : public ReportOffice {
protected:
    void SetUp() override {}
    static Print company(StepHandler handler) {
        Print how;
        how.handler = handler;
        how.company = true;
        return how;
    }
};

TEST_F(CompanyReports, TheCompanyBandPrintsTheAddressBlockOfEachCompany) {
    build(company_report("COREP", "[HEADER]\nCompanies [2]\n[DETAIL]\n[22]                [42D]\n[4]\n[5]\n[6]\n"
                                  "[CYCLE]\nnever\n[ASUM]\nnever\n[END]"));
    const std::string out = print("COREP", company(run_company_report));
    EXPECT_EQ(outcome_, StepOutcome::kDone);
    EXPECT_TRUE(g_shown.empty());
    // A description prints right aligned in 20; a blank country takes "6US".
    EXPECT_EQ(out, row("Companies     1") + at(20, "Casco Marine", "         New England") + row("Casco Marine") +
                       row("Portland, ME 04101") + row("") + at(20, "Whitcomb Law", "              Canada") +
                       row("Whitcomb Law") + row("Boston, MA 02108") + row("") + row("Maritime Insurance") +
                       row("Maritime Insurance") + row("Halifax Nova Scotia") + row("Canada") + "\f");
}

TEST_F(CompanyReports, ADateBreakGroupsCompaniesByYearAndMonth) {
    build(company_report("BYMON", "[COMPANY]\n[22]\n[SUB1 43]\n  [3]\n[TOTAL]\nAll [3]\n[END]"));
    Print how = company(run_company_report);
    how.sort = {{43, ' '}};
    EXPECT_EQ(lines(print("BYMON", how)),
              "Casco Marine\nWhitcomb Law\n        2\nMaritime Insurance\n        1\nAll       3\n\f");
}

// The fixed definition MASTER; contacts of companies 1 and 2 and their
// activities (company 3 has none).
const char kListing[] = R"(
reports:
  - code: MASTER
    company: true
    form: PLAIN
    layout: |
      [HEADER]
      Contacts by company   page [2]
      [COMPANY]
      [22]                          [3]
      [END]
contacts:
  - number: "4"
    company: "2"
    prefix: Ms.
    first: Dee
    middle: Q
    last: Dunn
    title: Partner
    phone: "6175550123"
    activities:
      - {date: "19940205", code: MTG, rep: JDS, amount: 123456789.5,
         notes: ["", "", "Met at the office", "", "", "Signed the order"]}
      - {date: "19950101", code: CAL, rep: JDS}
  - {number: "5", company: "2"}
)";

std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}
std::string trimmed_row(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return row(text);
}
// A contact's line: the name (50 characters, or 30 for Sir/Madam) right
// aligned in 35, the phone and the job title.
std::string listed_contact(const std::string& name, const std::string& phone, const std::string& title) {
    std::string n = name.size() < 35 ? std::string(35 - name.size(), ' ') + name : name.substr(0, 35);
    return trimmed_row(" " + n + " " + phone + " " + title);
}
// The five lines of an activity block for a contact's 50-character name.
std::string block(const std::string& name, const std::string& phone, const std::string& date, const char* code,
                  const char* description, const std::string& amount) {
    const std::string no_date = "  /  /    ";
    return row(std::string(78, '-')) + trimmed_row("  Contact Name: " + padded(name, 20) + " Phone: " + phone) +
           trimmed_row("      Activity: " + date + " Code: " + code + " " + padded(description, 18) + " Amount: " + amount) +
           trimmed_row("  Follow-up On: " + no_date + " Code:     " + std::string(20, ' ') + "  Rep: JDS Janet Sorense") +
           trimmed_row("  Completed On: " + no_date + std::string(23, ' ') + " Completed By:");
}

TEST_F(CompanyReports, TheListingShowsEachCompanysContactsAndActivitiesOfTheRange) {
    build(std::string(kCompanies) + "\n---\n" + kListing);
    Print how = company(run_company_activity_listing);
    how.more = [](OutputStepParams& p) {
        auto& c = reinterpret_cast<ContactsStepParams&>(p);
        std::memcpy(c.from_date, "19940201", 8);
        std::memcpy(c.to_date, "19941231", 8);
        std::memset(c.activity_codes, ' ', sizeof c.activity_codes);
        std::memcpy(c.activity_codes[2], "M  ", 3);   // slots 1 and 3 both take part
        std::memcpy(c.activity_codes[0], "QUO", 3);
    };
    const std::string out = print("NONE", how);
    EXPECT_EQ(outcome_, StepOutcome::kDone);
    EXPECT_TRUE(g_shown.empty());
    const std::string ann = padded(" Ann Adams", 50), dee = padded("Ms. Dee Q. Dunn", 50);
    EXPECT_EQ(out, row("Contacts by company   page     1") + at(30, "Casco Marine", "      1") +
                       listed_contact(ann, "(207) 555-0111", "") +
                       block(ann, "(207) 555-0111", "03/10/1994", "QUO", "Quotation", "       500.00") +
                       at(30, "Whitcomb Law", "      2") + listed_contact(dee, "(617) 555-0123", "Partner") +
                       listed_contact(padded("Sir/Madam", 30), "(   )    -    ", "") +
                       // An amount the column cannot show prints as stars.
                       block(dee, "(617) 555-0123", "02/05/1994", "MTG", "Meeting", std::string(13, '*')) +
                       row("Met at the office") + row("") + row("Signed the order") + row("") +
                       at(30, "Maritime Insurance", "      3") + "\f");
}

TEST_F(CompanyReports, ListingNamesFollowTheirRules) {
    ContactRecord c{};
    std::memset(&c, ' ', sizeof c);
    EXPECT_EQ(format_listing_contact_name(c), "Sir/Madam" + std::string(21, ' '));
    std::memcpy(c.first_name, "Ann", 3);
    std::memcpy(c.last_name, "Adams", 5);
    EXPECT_EQ(format_listing_contact_name(c), " Ann Adams" + std::string(40, ' '));
    std::memcpy(c.prefix, "Dr.", 3);
    c.middle_initial = 'B';
    EXPECT_EQ(format_listing_contact_name(c), "Dr. Ann B. Adams" + std::string(34, ' '));
}

}  // namespace
}  // namespace report_test

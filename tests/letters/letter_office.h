// The small office the letter tests and the letter fuzz target print for,
// as a sample-database description: a contact dictionary with a field of
// every type, one contact who fills them, a coded field's table, an
// account rep, the US address template, a printer, forms and messages.
#pragma once

// Holds the whole test office as one YAML text, from which the letter tests' records come. Codes
// tie its sections together: the contact's owner JDS names the rep, Industry SHP names a row of
// code table I, and the letter TWOPG names the form LETTER. The expected texts in the tests are
// worked out from these values, so a change here changes results there. The formatter tests also
// append a second YAML document to it, so the text must remain complete on its own.
inline const char* kLetterOffice = R"yaml(
databases: [{name: OFFICE, data_dir: OFFICE}]
dictionaries:
  - contact:
      fields:
        - {name: Industry, type: A, length: 3, code_table: I}
        - {name: Visits, type: S}
        - {name: Budget, type: N, decimals: 2}
        - {name: Sales, type: $}
        - {name: Discount, type: "%"}
        - {name: Since, type: D}
        - {name: Mobile, type: P}
        - {name: Best Time, type: T}
        - {name: Priority, type: i}
        - {name: Remarks, type: a, length: 20}
        - {name: Newsletter, type: L, length: 1}
        - {name: Overseas, type: I}
codes:
  "I": [[SHP, "Shipping, fisheries"]]
reps:
  - {code: JDS, name: Janet D. Sorensen, title: Senior Account Manager, phone: "2075550110",
     company: Harbourside Office Supply, address: [14 Commercial Street, "Portland, ME 04101", ""],
     dial: {mode: TONE, access: "8005550199", card: "40112233", suffix: "#", prefix_1: "9", prefix_2: "81"}}
countries:
  - {code: US, name: United States, template: ["[32] [33] [34] [35]", "[37]", "[22]", "[23]", "[24]", "[25]", "[26], [27] [28]", ""]}
contacts:
  - number: "42"
    prefix: Mr.
    first: John
    middle: Q
    last: Smith
    title: Purchasing Manager
    name: Acme Tool Co
    street: [Unit 4, 12 Dock Road]
    city: Boston
    state: MA
    zip: "02110"
    phone: "6175550100"
    fax: "6175550199"
    dial_type: "3"
    owner: "JDS "
    fields: {Industry: SHP, Visits: "-12", Budget: "1234567.5", Sales: "2150000", Discount: "7.5",
             Since: "19910105", Mobile: "2075550301", Best Time: "0930", Priority: "2", Newsletter: Y,
             Overseas: "+44 171 946 0321"}
printers:
  - code: PLAIN
    description: "Marked strings"
    strings: {0: "<FF>", 1: "<CR>\n", 2: "<M>", 5: "<F1>", 6: "<F2>", 9: "<B1>", 13: "<U>", 14: "<u>", 15: "<B>", 16: "<b>", 23: "<R>"}
page_forms:
  - {code: LETTER, description: "Letterhead", lines_per_page: 14, single_sheets: Y}
  - {code: SHORT, description: "Four lines", lines_per_page: 4, single_sheets: Y}
letters:
  - code: TWOPG
    title: Two pages
    form: LETTER
    margins: [5, 30]
    address_title: Y
    pages:
      - lines:
          - "[1]"
          - "[4]"
          - "[5]"
          - "[66?]Remarks line suppressed"
          - ""
          - "Dear [33]:"
          - "This letter is about your [ul]order[ul] which wraps onto the next lines nicely."
          - "[JP ON]Justified text follows here and it runs over the margin so it wraps."
          - ""
          - "[end]"
          - "This line is not printed."
      - lines: ["Page [2] of the letter", "[end]"]
messages:
  0: "Press a key:"
  40: "End of report"
  44: "No printer %s"
  152: "The form record is missing"
  153: "Next sheet"
  159: "Field %d (%s) is not coded"
  161: "Esc stops printing"
  174: "%s is not a control word"
  175: "Line ends inside a reference"
  176: "A [ inside a reference"
  177: "A page is missing"
)yaml";

// The choices by which one report engine serves both the REPORT steps and
// the desk's reports for the one contact or company on the screen: each
// member names what the steps do, and the desk's set turns it off.
#pragma once

struct ReportVariant {
    bool no_break = true;             // NO BREAK keeps a band on a page; off: passed over
    bool page_one_renumbers = true;   // PAGE=1 sets the page number back; off: a new page only
    bool calc_fields = true;          // Tn items; off: read as a field number (message 156)
    bool compile_notice = true;       // message 183 stands while the layout compiles
    bool labels_across = true;        // lines collected into labels; off: every line straight out
    bool prompt_help = true;          // F1 on the prompt form
    bool dates_blank_by_six = true;   // a date is empty when its first six characters are; off: all eight
    bool weekday_comma = true;        // style B "%s, %s %d, %4d"; off: no comma after the weekday
    bool listing_phone_display = true;   // the listing's phone fields always by the display; off: by country
    bool form_questions_stop = true;  // Esc at the load-form and alignment questions stops the report
    bool step_notice = true;          // message 197 on row 19 once loaded; off: the caller tells its own
    bool record_count_field = true;   // field 3 the record count; off: the integer 1
    bool named_address_lines = false; // fields 4 to 11 named "Address Block %d"
    bool output_first = false;        // the output chosen before the layout is read
    bool header_required = true;      // a missing header stops with message 150
    bool listing_prompts = false;     // Pn items in the CONTACTS listing's layout
    int output_kind = 0;              // the printer set-up's kind of output
};

inline constexpr ReportVariant kStepReport{};

// The desk's reports: no task run behind them, one record, no labels.
inline constexpr ReportVariant kDeskReport{
    .no_break = false,
    .page_one_renumbers = false,
    .calc_fields = false,
    .compile_notice = true,
    .labels_across = false,
    .prompt_help = false,
    .dates_blank_by_six = false,
    .weekday_comma = false,
    .listing_phone_display = false,
    .form_questions_stop = false,
    .step_notice = false,
    .record_count_field = false,
    .named_address_lines = true,
    .output_first = true,
    .header_required = false,
    .listing_prompts = true,
    .output_kind = 1,
};

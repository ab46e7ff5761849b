// The band interpreter. Each band run has its own line buffer, so a HEADER
// started by a page break leaves the interrupted line as it was; every
// copy into a line stops at the buffer's end.
#include "reports/band_interpreter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/output/report_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "reports/field_format.h"
#include "reports/page_output.h"
#include "reports/report_run.h"

namespace {

// Executes compiled bands: run_band steps through the operations, helpers place text in a Line,
// and a line end trims it and passes it to put_report_line. Runs can nest, because a line due on a
// full page or a new-page operation goes through run_header back into run_band. Nested runs share
// the page counters and esc_flag, and a result of 1 travels up through each caller, so a stop
// inside HEADER ends the interrupted band as well.
constexpr int kFieldNotes = 17;

// `end` is where the bytes written so far stop: beyond it the line is blank.
struct Line {
    char text[kLineBufferSize];
    size_t end = 0;
    Line() { std::memset(text, ' ', sizeof text); }
    void clear() {
        std::memset(text, ' ', end);
        end = 0;
    }
    // Columns count from 0, and one outside the buffer drops the text. Later text overwrites
    // earlier text at the same place, and end never moves back.
    void put(int column, const char* bytes, size_t n) {
        if (column < 0 || column >= kLineBufferSize) return;
        n = std::min(n, static_cast<size_t>(kLineBufferSize - column));
        std::memcpy(text + column, bytes, n);
        end = std::max(end, static_cast<size_t>(column) + n);
    }
};

// Marks the run as stopped: every stop counts as an interruption.
int stopped() {
    run_settings().esc_flag = 1;
    return 1;
}

bool to_printer() {
    const char d = run_settings().output.destination;
    return d >= '1' && d <= '3';
}

// A key waiting while printing asks message 161: Esc stops, any other
// key goes on.
void poll_key() {
    if (!key_available()) return;
    // The waiting key is taken first, so it is no longer pending when the message is shown.
    get_key();
    run_settings().esc_flag = report_message(kMsgKeyWhilePrinting) == keys::kEsc ? 1 : 0;
}

// The line cut at 199 characters and its trailing blanks removed, handed on.
int emit_line(ReportRun& run, Line& line) {
    char out[kPrintedLineWidth + 1];
    int n = static_cast<int>(std::min(line.end, static_cast<size_t>(kPrintedLineWidth)));
    while (n > 0 && (line.text[n - 1] == ' ' || line.text[n - 1] == '\0')) --n;
    std::memcpy(out, line.text, static_cast<size_t>(n));
    out[n] = '\0';
    // out is handed on as a C string, so a zero byte left inside it would cut the line short.
    for (int i = 0; i < n; ++i)
        if (out[i] == '\0') out[i] = ' ';
    line.clear();
    if (put_report_line(run, out) != 0) return 1;
    ++run.page.line_count;
    return 0;
}

int top_of_page(ReportRun& run) {
    PageState& p = run.page;
    if (check_printer_ready() == 27) return stopped();
    // Without collected labels a sheet of several across has no page end.
    const bool row_done = run.variant.labels_across ? p.labels_across <= 1 || p.label_column >= p.labels_across
                                                    : p.labels_across < 2;
    // Before the first page there is nothing to end. With collected labels three across,
    // label_column 1 means an open row and only the line count restarts; at 3 the row is flushed,
    // ahead of the page-end string so that it stays on its page.
    if (p.line_count != kNoPageYet && row_done) {
        if (flush_labels(run) != 0) return stopped();
        if (p.printed) send_printer_string(kStringPageEnd);
        if (report_output_stopped()) return stopped();
        if (p.pause && to_printer() && report_message(kMsgNextSheet) == keys::kEsc) return stopped();
    }
    p.line_count = 0;
    return 0;
}

// The current activity's notes, a line each: blank lines print only
// between lines with text.
int print_note_lines(ReportRun& run, const unsigned char* op, Line& line) {
    std::string_view notes[kNoteLineItems];
    for (int i = 0; i < kNoteLineItems; ++i) notes[i] = note_line(run.activity, i);
    bool text_before = false;
    for (int i = 0; i < kNoteLineItems; ++i) {
        const bool filled = !notes[i].empty();
        // A run of empty lines shrinks to one: in text, empty, empty, text, only the second empty
        // line has text right after it. Leading and trailing empty lines never print.
        const bool prints = filled || (text_before && i + 1 < kNoteLineItems && !notes[i + 1].empty());
        text_before = text_before || filled;
        if (!prints) continue;
        if (run.page.line_count >= run.page.lines_per_page && run_header(run) != 0) return 1;
        line.put(op[kOperandColumn], notes[i].data(), std::min(notes[i].size(), kNoteLineWidth));
        if (emit_line(run, line) != 0) return stopped();
    }
    return 0;
}

// A field item; sets *skip_line_end after notes printed as lines.
int field_item(ReportRun& run, const unsigned char* op, Line& line, bool* skip_line_end) {
    char text[kFieldTextSize];
    const bool own = op[0] < kCompanyOpShift;
    if (op[0] % kCompanyOpShift == kOpCodeText) code_description(run, op, text);
    else format_report_field(run, op, text);
    line.put(op[kOperandColumn], text, std::strlen(text));
    // Only the contact's own field in a contact report expands into lines; the same field number
    // in a company operation (20 higher) stays a plain item.
    if (own && op[kOperandField] == kFieldNotes && op[kOperandFlag] == 0 && run.kind == ReportKind::kContact) {
        *skip_line_end = true;
        return print_note_lines(run, op, line);
    }
    return 0;
}

int page_break(ReportRun& run, bool header) {
    run.page.line_count = 0;
    return header ? 0 : run_header(run);
}

// Sets the HEADER flag for the band's run and puts it back afterwards.
struct HeaderScope {
    ReportRun& run;
    bool was;
    HeaderScope(ReportRun& r, bool header) : run(r), was(r.in_header) { run.in_header = was || header; }
    ~HeaderScope() { run.in_header = was; }
};

}  // namespace

int run_header(ReportRun& run) {
    // Without this a HEADER longer than the page would start itself again at its own line end.
    // Returning 0 lets the line print past the limit.
    if (run.in_header) return 0;
    return run_band(run, kBandHeader);
}

int run_band(ReportRun& run, int band) {
    const unsigned char* at = band_code(run.layout.code, band);
    if (at == nullptr) return 0;
    const bool header = band == kBandHeader;
    HeaderScope scope(run, header);
    Line line;
    // Raised before the first operation, so the HEADER already shows the new number; after a reset
    // to 0 it starts at 1.
    if (header) ++run.values.page_number;
    const RunSettings& rs = run_settings();
    bool skip_line_end = false;
    for (;;) {
        poll_key();
        if (rs.esc_flag) return 1;
        // A length of 0 covers an unknown byte and an operation cut off by the end of the code.
        // Both become operation 0 and reach the default case.
        const size_t n = op_length(at, code_room(run.layout.code, at));
        const uint8_t op = n == 0 ? 0 : at[0];
        if (op == kOpEndBand) return 0;
        // The skip holds for the very next operation only; if that is no line end, the request
        // lapses.
        if (skip_line_end) {
            skip_line_end = false;
            if (op == kOpLineEnd) {
                at += n;
                continue;
            }
        }
        int result = 0;
        // The remainder folds company operations onto the plain ones: 24 becomes 4. The end mark
        // has to be tested before this, since 255 % 20 is 15, the new-page operation.
        switch (n == 0 ? 0 : op % kCompanyOpShift) {
        // The stored length includes the three leading bytes, so 8 means five characters.
        // op_length refuses lengths below 3, which keeps the subtraction from wrapping.
        case kOpText: line.put(at[1], reinterpret_cast<const char*>(at) + 3, at[2] - 3u); break;
        case kOpLineEnd:
            if (check_printer_ready() == 27) return stopped();
            // The page is checked before the line goes out, and the HEADER builds its text in a
            // Line of its own, so this one is still intact afterwards.
            if (run.page.line_count >= run.page.lines_per_page && run_header(run) != 0) return 1;
            if (emit_line(run, line) != 0) return stopped();
            break;
        case kOpCodeText:
        case kOpTextField:
        case kOpNumberField:
        case kOpDateField:
        case kOpPhoneField:
        case kOpTimeField: result = field_item(run, at, line, &skip_line_end); break;
        case kOpTopOfPage: result = top_of_page(run); break;
        case kOpFill: {
            const std::string run_of(at[2], static_cast<char>(at[3]));
            line.put(at[1], run_of.data(), run_of.size());
            break;
        }
        case kOpPrompt: {
            const int k = at[1];
            // Prompt numbers start at 1 and slots at 0. An unused or out-of-range prompt leaves
            // its columns as they were.
            if (k >= 1 && k <= kPrompts && run.layout.prompts.used[k - 1]) {
                const char* value = run.layout.prompts.slots[k - 1].value;
                line.put(at[3], value, strnlen(value, kPromptValueSize - 1));
            }
            break;
        }
        case kOpNewPageNumbered:
            run.values.page_number = 0;
            [[fallthrough]];
        case kOpNewPage:
            result = page_break(run, header);
            skip_line_end = true;
            break;
        default:
            report_message(kMsgUnknownOperation);
            return stopped();
        }
        if (result != 0) return 1;
        at += n;
    }
}

// Counts line ends in the code, not printed lines: expanded notes and line ends skipped after a
// page break make the two differ.
int count_band_lines(const BandCode& code, int band) {
    const unsigned char* at = band_code(code, band);
    if (at == nullptr) return 0;
    int lines = 0;
    for (;;) {
        const size_t n = op_length(at, code_room(code, at));
        if (n == 0) {
            report_message(kMsgUnknownOperation);
            return lines;
        }
        if (at[0] == kOpEndBand) return lines;
        if (at[0] == kOpLineEnd) ++lines;
        at += n;
    }
}

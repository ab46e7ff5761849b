// Report lines to the output or into labels. A label row holds at most
// 200 characters: labels beyond it are cut there.
#include "reports/page_output.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "lib/output/report_output.h"
#include "lib/settings/run_settings.h"
#include "reports/report_run.h"

namespace {

// Sends each line straight to the output or gathers it in run.labels, a grid of lines_per_page
// rows of kLabelRowSize characters. label_row and label_column mark where the next line lands:
// put_report_line moves down one label, then on to the next, and flush_labels prints the grid and
// sets both back to zero. allocate_labels must run first, since the other two index the buffer it
// sizes.
constexpr int kLabelRowText = kLabelRowSize - 1;

}  // namespace

bool report_output_stopped() { return run_settings().output_aborted; }

bool collects_labels(const ReportRun& run) { return run.variant.labels_across && run.page.labels_across > 1; }

bool allocate_labels(ReportRun& run) {
    run.labels.clear();
    if (!collects_labels(run)) return true;
    try {
        run.labels.assign(static_cast<size_t>(run.page.lines_per_page) * kLabelRowSize, ' ');
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int put_report_line(ReportRun& run, const char* line) {
    PageState& p = run.page;
    if (!collects_labels(run)) {
        output_line(line);
        p.printed = true;
        return report_output_stopped() ? 1 : 0;
    }
    // A full row of labels is printed only when the next line arrives, so the last one stays in
    // the buffer until flush_labels is called.
    if (p.label_column >= p.labels_across && flush_labels(run) != 0) return 1;
    const int from = p.label_column * p.width;
    // With width 70 the third label starts at 140 and has room for 200 - 140 = 60 characters.
    const int room = std::clamp(std::min(p.width, kLabelRowText - from), 0, kLabelRowText);
    const int n = std::min(room, static_cast<int>(strnlen(line, kLabelRowText)));
    if (n > 0 && p.label_row < p.lines_per_page)
        std::memcpy(run.labels.data() + static_cast<size_t>(p.label_row) * kLabelRowSize + from, line,
                    static_cast<size_t>(n));
    if (++p.label_row >= p.lines_per_page) {
        p.label_row = 0;
        ++p.label_column;
    }
    return 0;
}

int flush_labels(ReportRun& run) {
    PageState& p = run.page;
    if (!collects_labels(run)) return 0;
    const size_t used = static_cast<size_t>(std::clamp(p.labels_across * p.width, 0, kLabelRowText));
    for (int row = 0; row < p.lines_per_page; ++row) {
        char* at = run.labels.data() + static_cast<size_t>(row) * kLabelRowSize;
        std::string text(at, used);
        // A NUL would end the line early at c_str().
        std::replace(text.begin(), text.end(), '\0', ' ');
        while (!text.empty() && text.back() == ' ') text.pop_back();
        output_line(text.c_str());
        // Blanking the row keeps a shorter line of the next labels from showing this one's tail.
        std::memset(at, ' ', used);
        if (report_output_stopped()) return 1;
    }
    p.label_row = 0;
    p.label_column = 0;
    return 0;
}

// The prompt form of a report: the values of the layout's prompts P1 to
// P9, typed on the form "OPFM43" before the report prints.
#pragma once

#include "reports/report_records.h"

constexpr char kPromptForm[] = "OPFM43";
constexpr char kPromptHelp[] = "OF-136";

// Shows the form and lets the user type the values; Esc, F9 and F10 end
// it and keep what was typed; F1 shows the form's help when `help` is set.
// The values lose their trailing blanks.
void edit_prompts(PromptTable& prompts, const char* report_code, bool help = true);

// The company screen is not in this build yet: it draws its frame, says so
// and returns when the user has seen it.
#include "desk/company_screen.h"

#include <cstdio>

#include "desk/desk_frame.h"
#include "lib/messages/messages.h"
#include "platform/console/console.h"

int run_company_screen(const char*, const StartKey&) {
    // On a terminal the note would land in the screen; there the box says enough.
    if (console_kind() != ConsoleKind::Terminal)
        std::fprintf(stderr, "the company screen is not available in this build\n");
    draw_desk_frame("Company ");
    show_message_box(kMsgRunningDesk);
    return 0;
}

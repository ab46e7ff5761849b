// Stand-ins for the desk's alternate key bars: each says on the message
// line that it is not available and leaves the screen as it was. The
// module that builds the bars deletes them here.
#include "desk/screens/desk_branches.h"

#include "lib/messages/messages.h"
#include "platform/keyboard/key_codes.h"

namespace {

uint16_t not_built() {
    show_message_box(kMsgPlainText, "The alternate key bar is not available in this build");
    return keys::kF9;
}

}  // namespace

uint16_t run_company_alt_bar(CompanyRecord&, DeskHandles&, CompanyRecord&, const char*) { return not_built(); }

uint16_t run_contact_alt_bar(ContactRecord&, const char*, DeskHandles&, void*, void*) { return not_built(); }

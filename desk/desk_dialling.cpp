// The dialler's place until it is built: the message line says so.
#include "desk/desk_dialling.h"

#include "lib/messages/messages.h"

void dial_phone(DeskHandles&, const void*, int, size_t) {
    show_message_box(kMsgPlainText, "Phone dialling is not available in this build");
}

// The process's one set of desk settings.
#include "desk/desk_settings.h"

namespace {
DeskSettings g_desk;
}

DeskSettings& desk_settings() { return g_desk; }

void reset_desk_settings() { g_desk = DeskSettings(); }

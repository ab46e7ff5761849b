// The single instance of the run settings.
#include "lib/settings/run_settings.h"

namespace {
RunSettings g_settings;
}

RunSettings& run_settings() { return g_settings; }

void reset_run_settings() { g_settings = RunSettings(); }

// The single instance of the run settings.
#include "lib/settings/run_settings.h"

#include <cstdlib>

namespace {
// Keeps one settings object in static storage and hands it out by reference, so all callers change
// the same data.
RunSettings g_settings;
}

RunSettings& run_settings() { return g_settings; }

void reset_run_settings() { g_settings = RunSettings(); }

unsigned char* allocate_form_block() { return static_cast<unsigned char*>(std::calloc(kFormBlockSize, 1)); }

void free_form_block() {
    std::free(g_settings.form_block);
    // A second call is harmless, because free accepts a null pointer.
    g_settings.form_block = nullptr;
}

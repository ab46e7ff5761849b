// run_swapped on Linux: the options, the vector rule table and the result
// codes of the kernel, with the child started by the platform's command
// runner. A child process cannot touch this process's memory or vectors,
// so the parking steps have nothing to do: the memory chain, EMS and the
// memory file are never used and codes 7, 9 to 18 never come back.
#include "lib/dos/swap_runner.h"


#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/commands/command_runner.h"
#include "platform/dos/file_system.h"
#include "platform/video/text_screen.h"

namespace {

constexpr int kVectors = 256;
constexpr uint16_t kRuleMask = 0x3F;   // bits 40h and up are set by a run

SwapOptions g_options;
std::vector<std::string> g_environment;
bool g_use_environment = false;
uint16_t g_result = kSwapProcessorOnly;
std::string g_failure;

struct VectorRule {
    uint16_t flag;
    int first, last;
};

// The rule table as the system uses it; every vector not named gets 10h.
constexpr VectorRule kRules[] = {
    {0x14, 0x00, 0x03}, {0x14, 0x1B, 0x1B}, {0x14, 0x23, 0x24},
    {0x11, 0x04, 0x07}, {0x11, 0x0B, 0x0C}, {0x11, 0x1C, 0x1C}, {0x11, 0x22, 0x22},
    {0x11, 0x2B, 0x2D}, {0x11, 0x30, 0x30}, {0x11, 0x33, 0x3F},
    {0x31, 0x08, 0x09}, {0x31, 0x0D, 0x14}, {0x31, 0x16, 0x17}, {0x31, 0x19, 0x1A},
    {0x31, 0x21, 0x21}, {0x31, 0x25, 0x2A}, {0x31, 0x2E, 0x2F}, {0x31, 0x40, 0x46},
    {0x31, 0x48, 0x4A}, {0x31, 0x59, 0x5D}, {0x31, 0x68, 0x68},
};

struct VectorTable {
    uint16_t flags[kVectors];
    VectorTable() {
        for (uint16_t& f : flags) f = kVectorRestoreAfter;
        for (const VectorRule& r : kRules)
            for (int v = r.first; v <= r.last; ++v) flags[v] = r.flag;
    }
};

VectorTable& vectors() {
    static VectorTable table;
    return table;
}

// The start failure as the kernel's load-and-execute error numbers.
uint16_t start_error(const dos::RunOutcome& o) {
    if (o.status == dos::kNoCommandProcessor) return kSwapNoCommandProcessor;
    if (o.status == dos::kProgramNotFound) return kSwapChildNotFound;
    switch (o.system_error) {
    case ENOMEM: case EAGAIN: return kSwapNoMemoryForChild;
    case EACCES: case EPERM: return kSwapChildAccessDenied;
    default: return kSwapChildNotFound;
    }
}

struct SavedScreen {
    uint16_t cells[kScreenCells];
    int row, column;
};

}  // namespace

void swap_command_text(const char* command, char* out, int out_size) {
    int n = 0;
    const int room = out_size - 1 < kSwapCommandChars ? out_size - 1 : kSwapCommandChars;
    for (const char* p = command; p && *p && *p != '\r' && n < room; ++p)
        if (*p != '\n') out[n++] = *p;
    if (out_size > 0) out[n] = '\0';
}

uint16_t run_swapped(const char*, uint16_t, const char* command) {
    g_result = kSwapProcessorOnly;
    g_failure.clear();
    char text[kSwapCommandChars + 1];
    swap_command_text(command, text, sizeof text);

    SavedScreen screen{};
    if (g_options.save_screen) {
        std::memcpy(screen.cells, screen_cells(), sizeof screen.cells);
        get_cursor(0, &screen.row, &screen.column);
    }
    dos::KeptDirectory kept;
    const dos::RunOutcome outcome = dos::run_command(text, g_use_environment ? &g_environment : nullptr);
    // A directory that went away while the child ran leaves us where it left us.
    if (g_options.restore_directory) kept.restore();
    if (g_options.save_screen) {
        std::memcpy(screen_cells(), screen.cells, sizeof screen.cells);
        set_cursor(0, screen.row, screen.column);
        mark_screen_changed();
    }
    if (outcome.status != dos::kRan) {
        g_failure = outcome.reason;
        return start_error(outcome);
    }
    if (!outcome.processor_only) g_result = static_cast<uint16_t>(outcome.exit_code & 0xFF);
    return kSwapOk;
}

uint16_t get_swap_result() { return g_result; }
const char* swap_failure_reason() { return g_failure.c_str(); }

void set_swap_resident_flag(int flag) { g_options.resident = flag != 0; }
void set_swap_ems_flag(int flag) { g_options.ems = flag != 0; }
void set_swap_overwrite_flag(int flag) { g_options.overwrite = flag != 0; }
void set_swap_restore_directory_flag(int flag) { g_options.restore_directory = flag != 0; }
void set_swap_screen_flag(int flag) { g_options.save_screen = flag != 0; }
const SwapOptions& swap_options() { return g_options; }

void set_swap_environment(const char* const* list) {
    g_environment.clear();
    g_use_environment = list != nullptr;
    for (; list && *list; ++list) g_environment.emplace_back(*list);
}

void set_vector_flag(int vector, uint16_t flag) {
    if (vector < 0 || vector >= kVectors || flag >= 0x40) return;
    vectors().flags[vector] = flag & kRuleMask;
}

uint16_t vector_flag(int vector) { return vector >= 0 && vector < kVectors ? vectors().flags[vector] : 0; }

int take_flagged_vector() {
    for (int v = 0; v < kVectors - 1; ++v)
        if (vectors().flags[v] & kVectorChangedMark) {
            vectors().flags[v] &= static_cast<uint16_t>(~kVectorChangedMark);
            return v;
        }
    return -1;
}

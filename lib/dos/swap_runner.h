// The swap-out runner: runs one command through the command processor with
// the caller's memory parked, keeping the interface, options and result
// codes of the DOS kernel. On Linux the child is a separate process, so
// nothing is parked and no memory file is ever written (it would hold the
// run settings, password included); the memory-file, EMS and vector checks
// therefore never fail, and their codes are kept for the interface.
#pragma once

#include <cstdint>

// Result codes of run_swapped.
constexpr uint16_t kSwapOk = 0;
constexpr uint16_t kSwapMemoryFileMissing = 2;    // fatal on DOS
constexpr uint16_t kSwapNoCommandProcessor = 6;
constexpr uint16_t kSwapBadMemoryChain = 7;
constexpr uint16_t kSwapEmsReadFailed = 9;        // fatal on DOS
constexpr uint16_t kSwapNoRoom = 10;
constexpr uint16_t kSwapInvalidDrive = 11;
constexpr uint16_t kSwapWriteFailed = 12;
constexpr uint16_t kSwapVectorRefused = 13;       // vector number in the high byte
constexpr uint16_t kSwapTooManyHandles = 14;
constexpr uint16_t kSwapPathTooLong = 15;
constexpr uint16_t kSwapFileExists = 16;
constexpr uint16_t kSwapVectorChanged = 17;
constexpr uint16_t kSwapTooManyBlocks = 18;
constexpr uint16_t kSwapNoMemoryForChild = 19;
// Load-and-execute errors of the child's start (DOS error numbers).
constexpr uint16_t kSwapChildNotFound = 2;
constexpr uint16_t kSwapChildAccessDenied = 5;

constexpr uint16_t kSwapProcessorOnly = 0xFFFF;   // get_swap_result: only the processor ended
constexpr int kSwapCommandChars = 123;            // of the command, after "/c "

// Vector rule bits (set_vector_flag).
constexpr uint16_t kVectorReplaceIfParked = 0x01;
constexpr uint16_t kVectorRefuseIfParked = 0x02;
constexpr uint16_t kVectorAlwaysReplace = 0x04;
constexpr uint16_t kVectorWatchChange = 0x08;
constexpr uint16_t kVectorRestoreAfter = 0x10;
constexpr uint16_t kVectorNoStub = 0x20;
constexpr uint16_t kVectorChangedMark = 0x100;

// Runs the command (null or empty: the processor alone, interactive).
// places: the memory-file list ("KVEX" and the user id from the caller);
// child_kb: memory the child needs, 0 for as much as possible.
uint16_t run_swapped(const char* places, uint16_t child_kb, const char* command);
// The exit code of the program the processor ran, or 0FFFFh.
uint16_t get_swap_result();
// What could not be started in the last run and why; empty when it ran.
const char* swap_failure_reason();

void set_swap_resident_flag(int flag);
void set_swap_ems_flag(int flag);
void set_swap_overwrite_flag(int flag);
// The options the system does not set.
void set_swap_restore_directory_flag(int flag);
void set_swap_screen_flag(int flag);
// A null-terminated list of "name=value" strings for the child's
// environment (nullptr: the caller's own).
void set_swap_environment(const char* const* list);

// The options as set (tests and the caller's checks).
struct SwapOptions {
    bool resident = true;
    bool ems = true;
    bool overwrite = false;
    bool restore_directory = false;
    bool save_screen = false;
};
const SwapOptions& swap_options();

// One vector's rule word; ignored for a vector above 255 or a flag of 40h
// or more.
void set_vector_flag(int vector, uint16_t flag);
uint16_t vector_flag(int vector);
// The first vector 0 to 254 the child changed (mark cleared), or -1.
int take_flagged_vector();

// The text a run hands the processor: the command up to a CR, line feeds
// dropped, at most 123 characters.
void swap_command_text(const char* command, char* out, int out_size);

// The desk's table of ten file handles: the company screen opens it when it
// starts and hands it to the contact and activity screens, the listings,
// the dialler and the alternate key bars; it closes every open slot when
// it ends. A slot that holds 0 is not open.
#pragma once

constexpr int kDeskHandleSlots = 10;

// What each slot holds (8 and 9 are not used).
enum DeskSlot : int {
    kDeskControl = 0,      // CONTROL.SYS
    kDeskHelp = 1,         // HELP.SYS
    kDeskVolume = 2,       // VOLUME.SYS
    kDeskContacts = 3,     // P1.DAT
    kDeskCompanies = 4,    // P2.DAT
    kDeskCodes = 5,        // P3.DAT
    kDeskActivities = 6,   // P4.DAT
    kDeskSelection = 7,    // the task list's selection file
};

struct DeskHandles {
    int slot[kDeskHandleSlots] = {};
    int operator[](DeskSlot s) const { return slot[s]; }
    int& operator[](DeskSlot s) { return slot[s]; }
};

// Opens the control files from the current directory, P1.DAT to P3.DAT
// from the data directory and P4.DAT from the activity directory of the
// run settings, and the selection file when its path is not empty
// (CONTROL.SYS, HELP.SYS and P3.DAT read-only). A status other
// than done or already open ends the program through the fatal report.
void open_desk_handles(DeskHandles& handles, const char* selection_path = nullptr);
// Closes every open slot of the table and sets it to 0.
void close_desk_handles(DeskHandles& handles);

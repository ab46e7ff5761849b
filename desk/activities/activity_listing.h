// The two scrolling activity listings: the contact's (long, short, and the
// follow-ups to be completed), opened from the activity screen, and the
// company's (every activity of the company's contacts, with each
// contact's name and phone), opened from the company screen. Both lay
// their lines out in the work file a screenful at a time as the user moves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "desk/activities/activity_storage.h"
#include "desk/desk_handles.h"
#include "lib/records/contact_record.h"

#pragma pack(push, 1)
// One screen line of a listing as the work file holds it: the contact
// listing's lines are its first 92 bytes, the company listing's all 102.
struct ListingLine {
    char activity_date[8];       // of the activity the line belongs to
    uint8_t sequence;
    char kind;                   // '0' to '5' (company listing '0' to '6')
    char text[82];               // zero-filled; the last byte: the open flag 'I'
    char record_number[10];      // company listing: the activity's contact
};
#pragma pack(pop)
static_assert(sizeof(ListingLine) == 102);
static_assert(offsetof(ListingLine, sequence) == 8);
static_assert(offsetof(ListingLine, kind) == 9);
static_assert(offsetof(ListingLine, text) == 10);
static_assert(offsetof(ListingLine, record_number) == 92);
constexpr size_t kContactListingLineSize = offsetof(ListingLine, record_number);
constexpr size_t kCompanyListingLineSize = sizeof(ListingLine);

// What run_activity_listing returns besides Esc, F3, F4 and F10.
constexpr uint16_t kListingLeft = 0;      // questions left with Esc, or no work file
constexpr uint16_t kListingChosen = 13;   // the chosen activity's key is in the buffer
constexpr uint16_t kListingAdd = 0x4000;  // F6: add an activity

// How a listing starts: with its questions (order, filter), or without
// them, as the listing that opens the activity screen does.
enum class ListingStart { kAsked, kAutomatic };

// F7 gives the long form, Ctrl-F7 the follow-ups to be completed, Alt-F7
// the short form. `changed` is set when an activity was
// completed or deleted. On every return but kListingChosen the activity
// buffer holds no activity.
uint16_t run_activity_listing(DeskHandles& handles, ContactRecord& contact, WorkingActivity& activity, uint16_t key,
                              bool* changed, const char* today, ListingStart start, const char* display_name);

// 'C' with the chosen line's contact number in `contact_number` (10
// characters), Esc, F3, F4 or F10 as pressed, 0 after cancelled questions
// or without a work file, F3 without memory.
uint16_t show_company_activity_listing(DeskHandles& handles, const CompanyRecord& company, char* contact_number);

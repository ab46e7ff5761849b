// The UPDATE step: sets, adds to or subtracts from the same fields of every
// selected contact or company, keeps the contact's salutation in step with
// its names and stamps the change date. Owns `UpdateStepParams`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_dictionary.h"
#include "lib/messages/message_numbers.h"
#include "lib/records/contact_record.h"
#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

constexpr size_t kUpdateParamsSize = 2560;
constexpr size_t kUpdateImageOffset = 212;
constexpr int kFieldChangedDate = 47;

#pragma pack(push, 1)
struct UpdateStepParams {
    uint16_t length;
    char key[12];                  // list name + "%2d" of the step number plus 9
    char actions[198];             // action of field n at 14 + n: 'Y', '+', '-'
    unsigned char image[kUpdateParamsSize - kUpdateImageOffset];   // laid out like the data record
};
#pragma pack(pop)
static_assert(sizeof(UpdateStepParams) == kUpdateParamsSize);
static_assert(offsetof(UpdateStepParams, key) == 2);
static_assert(offsetof(UpdateStepParams, actions) == 14);
static_assert(offsetof(UpdateStepParams, image) == kUpdateImageOffset);

// The action for field n (0 outside the record).
inline char update_action(const UpdateStepParams& p, int n) {
    return n >= 0 && n < static_cast<int>(sizeof p.actions) ? p.actions[n] : '\0';
}

// kDone ran to its end; kFailed parameters missing or unusable, or no
// memory; kInterrupted Esc at a date prompt or at the walk's question.
StepOutcome update_selected_contacts(StepCall& call);
StepOutcome update_selected_companies(StepCall& call);

inline constexpr StepType kContactUpdateStep{
    .name = "UPDATE",
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = update_selected_contacts,
};
inline constexpr StepType kCompanyUpdateStep{.name = "UPDATE", .handler = update_selected_companies};

// The 46 name bytes from ContactRecord.prefix.
constexpr size_t kNamesOffset = offsetof(ContactRecord, prefix);
constexpr size_t kNamesSize = offsetof(ContactRecord, salutation) - kNamesOffset;
static_assert(kNamesOffset == 189 && kNamesSize == 46);

// Rebuilds the salutation from the names when they changed; 1 when it
// was written. old_names: the 46 name bytes as they were.
int rebuild_salutation(ContactRecord& contact, bool formal, const char* old_names);

// Moves the date (8 characters) by the offset value (years 4, months 2,
// days 2, each signed) times sign, off a weekend in the direction the
// days move. A blank date is left alone.
void shift_date_by_offsets(int sign, char* date, const char* offsets);

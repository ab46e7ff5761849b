// The record-changing steps taskrun carries out itself, registered with
// the step dispatcher: UPDATE, DELETE, ACTIVITY and DELETE ACT for contact
// lists; UPDATE, DELETE and DELETE ALL for company lists.
#pragma once

// Registers the handlers; taskrun calls it once at start.
void register_record_steps();

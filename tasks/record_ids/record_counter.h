// New contact and company numbers from the counter record "06" of
// VOLUME.SYS: the counter counted up under its named lock until the data
// file holds no record of that number. The desk and the import draw
// numbers through this one place.
#pragma once

#include <cstdint>
#include <string_view>

// Counter full: no number is left after the prefix.
constexpr int16_t kCounterFull = 1;

// Draws the next free number into `number` (10 characters): the prefix
// and the counter right-aligned after it, normalised as a record id. The
// lock is waited for a bounded time. 0 when drawn; 84 when the lock stayed
// taken; kCounterFull; nothing is changed unless 0.
int16_t draw_record_number(int volume_handle, int data_handle, const char* counter_key, bool companies,
                           std::string_view prefix, char* number);

// The one call into the record manager: builds its parameter block for one
// operation, raises the interrupt and hands back the status. Only the file
// layer and two statistics/stop callers use it.
#pragma once

#include <cstdint>

#include "platform/recman/recman.h"

// Low byte of key_number is sent. data_length is sent and overwritten with
// the length the record manager reports; left alone when it is not loaded.
int16_t call_record_manager(uint16_t operation, void* position_block, void* data_buffer,
                            uint16_t* data_length, void* key_buffer, int16_t key_number);

// The same call with the client-identified extension; asks for the version
// once per run and answers 20 while it is below 6.
int16_t call_record_manager_as_client(uint16_t operation, void* position_block, void* data_buffer,
                                      uint16_t* data_length, void* key_buffer, int16_t key_number,
                                      const void* client_id);

// Operation 28 (reset) with no position block, no data buffer, a data
// length of 0, a 20-byte key buffer and key number 1; the status.
int16_t reset_record_manager();

// The one call into the record manager: builds its parameter block for one
// operation, raises the interrupt and hands back the status. Only the file
// layer, close_all_and_reset and two statistics/stop callers use it.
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

// Closes every open file of the file table, then resets the record manager.
int16_t close_all_and_reset();

// The run settings: what a running program holds from its log-in, its
// command line or comm file and the database's records. One set per process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/records/output_records.h"
#include "lib/settings/settings_records.h"

struct RunSettings {
    int16_t frame_colour = 7;
    int16_t prompt_colour = 7;
    int16_t data_colour = 15;
    int16_t error_colour = 15;
    int16_t background_colour = 0;
    int16_t clear_attribute = 0;   // background colour times 16
    int16_t multi_user = 1;        // 1 single user; above 1 with "/N"
    char password[5] = {};
    char user_name[31] = {};
    char user_code[5] = {};        // id (3) and a blank, or the group letter
    char database_name[11] = {};
    char task_list_name[11] = {};
    char company_name[34] = "Brenmoor Systems, Inc.";
    char data_dir[67] = {};
    char activity_dir[67] = {};
    char definitions_dir[67] = {};
    char option_flags[11] = {};
    char company_file_in_use = 0;
    int16_t follow_up_rule = 1;
    bool formal_salutations = false;
    bool spare_option = false;       // the database record's option letters (offsets 258 and 261)
    bool login_option = false;
    int16_t access_level = 96;
    bool record_security = false;
    bool dos_commands_allowed = true;
    char word_processor_kind = 0;
    char documents_dir[31] = {};
    char document_extension[5] = {};
    char printer_form[7] = "******";
    KeySetup current_key_setup = {};   // "05" at log-in, "35" while company lists run
    KeySetup second_key_setup = {};    // "35" when the company file is in use
    int16_t esc_flag = 0;
    uint16_t display_segment = 0xB800;
    unsigned char* form_block = nullptr;
    OutputSettings output = {kNoDestination, {}, {}, 0, 0, {}};   // the current output choice
    bool output_aborted = false;
    bool report_aborted = false;
    char work_file_name[10] = {};
    int work_file_handle = -1;
};

// The process's one set of run settings.
RunSettings& run_settings();

// Back to the values a program starts with (tests use it between cases).
void reset_run_settings();

// The 4232-byte form block, zero-filled, allocated first at start (nullptr
// when there is no memory for it; the programs take the allocator as a
// parameter, so that a test can start one without) and freed at every
// orderly end.
constexpr size_t kFormBlockSize = 4232;
unsigned char* allocate_form_block();
using FormBlockAllocator = unsigned char* (*)();
void free_form_block();

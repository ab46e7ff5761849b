// ddfbuild: file.ddf, field.ddf and index.ddf made again from their
// templates and filled, for every database of VOLUME.SYS whose contact
// file exists, with the contact, company and activity files' records.
#pragma once

#include <string>

#include "lib/startup/program_start.h"

constexpr int kExitDdfDone = 0;
constexpr int kExitDdfNoVolume = 1;       // VOLUME.SYS cannot be opened
constexpr int kExitDdfNoTemplate = 2;     // a template cannot be copied or its copy opened
constexpr int kExitDdfIncomplete = 3;     // the run went on past a refused insert or a damaged field list

// A data file's name in file.ddf: "%s_%s" of the database name and the
// file name, cut to 20, each '.' removed before a blank, else a blank.
std::string ddf_file_name(const char* database_name, const char* file_name);

int ddfbuild_main(const ProgramStart& start);

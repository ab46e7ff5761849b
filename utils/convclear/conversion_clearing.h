// convclear: undoes one database's word-processor conversion: every letter
// definition's document deleted (only inside the database's documents
// directory), its kind and path cleared, the documents directory removed.
#pragma once

#include <string>

#include "lib/startup/program_start.h"

constexpr int kExitConvclearDone = 0;
constexpr int kExitConvclearNoMemory = 1;
constexpr int kExitConvclearIncomplete = 2;  // a document could not be deleted

// The database's documents directory: the documents directory of PARM.SYS
// and the last component of the definitions directory ("" when either
// part is empty, so nothing is ever removed at the root).
std::string database_documents_dir(const char* documents_dir, const char* definitions_dir);
// Whether the document lies inside that directory (checked on the real
// paths, so "..", links and another spelling cannot lead outside it).
bool document_inside(const char* document, const std::string& directory);

void draw_single_box(int left, int top, int right, int bottom, int colour);
void draw_convclear_screen();
int convclear_main(const ProgramStart& start);

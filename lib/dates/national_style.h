// The national styles, read from the environment at each use: EURODATE
// (dates day first), EUROPHON (phone numbers as 20 free characters) and
// EUROCHAR (accented characters are typed, not ending keys). A variable
// counts as set when it exists, whatever its value.
#pragma once

bool eurodate_set();
bool europhon_set();
bool eurochar_set();

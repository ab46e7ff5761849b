// The national styles, read from the environment at each use, never
// cached: EURODATE (dates day first), EUROPHON (phone numbers as 20 free
// characters), EUROCHAR (accented characters are typed, not ending keys),
// LEFTJUST and RIGHTJUST (how a typed record id is justified) and
// NAME-SORT (pick lists of names sorted by name). A variable counts as set
// when it exists, whatever its value.
#pragma once

bool eurodate_set();
bool europhon_set();
bool eurochar_set();
bool leftjust_set();
bool rightjust_set();
bool name_sort_set();

// Environment look-ups of the national styles; never cached.
#include "lib/dates/national_style.h"

#include <cstdlib>

bool eurodate_set() { return std::getenv("EURODATE") != nullptr; }
bool europhon_set() { return std::getenv("EUROPHON") != nullptr; }
bool eurochar_set() { return std::getenv("EUROCHAR") != nullptr; }

// Environment look-ups of the national styles; never cached.
#include "lib/settings/national_style.h"

#include "platform/dos/environment.h"

// Each query passes one fixed variable name to the environment look-up and stores nothing, so two
// calls may differ if the environment changes between them.
bool eurodate_set() { return dos::environment_has("EURODATE"); }
bool europhon_set() { return dos::environment_has("EUROPHON"); }
bool eurochar_set() { return dos::environment_has("EUROCHAR"); }
bool leftjust_set() { return dos::environment_has("LEFTJUST"); }
bool rightjust_set() { return dos::environment_has("RIGHTJUST"); }
bool name_sort_set() { return dos::environment_has("NAME-SORT"); }

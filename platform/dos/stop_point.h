// A named point where a test may have the program killed outright, as a
// power cut there would: the moments between two writes that a random
// kill hits too seldom to show what a resumed run does with them.
#pragma once

namespace dos {

// Killed (SIGKILL) here when PELLMARK_STOP_AT names this point.
void stop_point(const char* name);

}  // namespace dos

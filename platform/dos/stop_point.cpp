// The stop points: the variable read at each, so nothing is cached.
#include "platform/dos/stop_point.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace dos {

void stop_point(const char* name) {
    const char* wanted = std::getenv("PELLMARK_STOP_AT");
    if (wanted != nullptr && std::strcmp(wanted, name) == 0) raise(SIGKILL);
}

}  // namespace dos

// Environment look-ups for the rest of the system.
#include "platform/dos/environment.h"

#include <cstdlib>

namespace dos {

const char* environment_value(const char* name) { return std::getenv(name); }

bool environment_has(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace dos

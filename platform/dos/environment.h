// The environment as DOS programs read it: variables looked up at each
// use, never cached, so a test or a user's change is seen at once.
#pragma once

namespace dos {

// The value of the variable, or nullptr when it is not set.
const char* environment_value(const char* name);
// The variable exists, whatever its value (the system's switches such as
// EURODATE count as set even when empty).
bool environment_has(const char* name);

}  // namespace dos

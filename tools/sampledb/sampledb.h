// Building a database directory from a description (YAML text).
#pragma once

#include <string>
#include <vector>

namespace sampledb {

// The built-in demo's description.
std::string demo_description();

// Builds the database described by `yaml` into `dir` (made when missing).
// Returns 0, or 1 with the reasons in `errors`.
int build(const std::string& yaml, const std::string& dir, std::vector<std::string>* errors);

}  // namespace sampledb

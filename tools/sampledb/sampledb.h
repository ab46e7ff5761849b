// Building a database directory from a description (YAML text).
#pragma once

#include <string>
#include <vector>

namespace sampledb {

// The built-in demo's description.
std::string demo_description();

// The demo as an office whose letters go to an outside word processor of
// `kind` ('1' to '5'): its documents, templates and stand-in programs.
std::string office_description(char kind);

// Builds the database described by `yaml` into `dir` (made when missing).
// Returns 0, or 1 with the reasons in `errors`.
int build(const std::string& yaml, const std::string& dir, std::vector<std::string>* errors);

// Adds the reports, letters and task lists that `yaml` describes to the
// existing database directory `dir`, through the file layer, leaving every
// other record as it is. A definition whose code is there already is
// refused (nothing is written) unless `replace` is set. 0, or 1 with the
// reasons in `errors`.
int add(const std::string& yaml, const std::string& dir, bool replace, std::vector<std::string>* errors);

// The field numbers of the dictionaries of the database directory `dir`.
int list_fields(const std::string& dir, std::string* listing, std::vector<std::string>* errors);

}  // namespace sampledb

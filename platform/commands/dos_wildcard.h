// DOS file-name wildcards for the internal commands: matching "*" and "?"
// in the name and the extension separately, without regard to case, and
// the DOS way of building a target name from a wildcard ("*.__s").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

bool has_wildcard(std::string_view name);

// "*.TMP" matches "x.tmp"; "*.*" and "*" match everything; "X*" only
// names without an extension, as on DOS.
bool dos_name_matches(std::string_view pattern, std::string_view name);

// The name a wildcard target gives a source name: "*.__s" and "wp1.set"
// make "wp1.__s"; "?" takes the source's character at that place.
std::string apply_dos_wildcard(std::string_view pattern, std::string_view name);

// The regular files a DOS path (its last part may hold wildcards) names,
// as Linux paths in name order; a path without wildcards gives at most
// the one file.
std::vector<std::string> matching_files(std::string_view dos_path);

// The directory part of a DOS path (with its backslash or drive colon)
// and the name part.
void split_dos_path(std::string_view dos_path, std::string* directory, std::string* name);

}  // namespace dos

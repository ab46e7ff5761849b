// The file system as DOS programs see it, by DOS path: whether a file or a
// directory is there, making one directory, removing a file, the real
// path of a file, and the current directory kept and given back around a
// command. The DOS path is mapped at the moment of each call.
#pragma once

#include <string>
#include <string_view>

namespace dos {

bool path_exists(std::string_view dos_path);
bool is_directory(std::string_view dos_path);
// Makes one directory level; true when it was made.
bool make_directory(std::string_view dos_path);
// Removes a plain file; true when it is gone afterwards.
bool remove_file(std::string_view dos_path);
// Removes an empty directory (DOS RD); false when it is not there, not
// empty, or may not be removed.
bool remove_directory(std::string_view dos_path);
// The file's Linux path with links and "." / ".." resolved as far as the
// path exists, so two spellings of one file compare equal.
std::string real_path(std::string_view dos_path);

// Makes the DOS directory current; false when it cannot be entered.
bool change_directory(std::string_view dos_path);

// The current directory, taken when made and made current again by
// restore(): a command run meanwhile may change it.
class KeptDirectory {
public:
    KeptDirectory();
    // False when the directory went away meanwhile (the process then stays
    // where it is) or none was taken.
    bool restore();
    const std::string& linux_path() const { return path_; }
private:
    std::string path_;
};

}  // namespace dos

// A fresh directory per test, removed afterwards; optionally the current
// directory while it lives (the file layer works relative to it).
#pragma once

#include <string>

class TempDir {
public:
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
    std::string old_cwd_;
};

// Whole file as bytes; empty when missing.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

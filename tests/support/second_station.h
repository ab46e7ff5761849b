// A second station for the multi-user end-to-end tests: record_lock_holder
// keeps one record's named lock while the program under test runs, so that
// the record is met as in use at another station.
#pragma once

#include <sys/types.h>

#include <string>

class SecondStation {
public:
    // db: the database directory; file: a DOS path in it; key: the record's key.
    SecondStation(const std::string& db, const char* file, const char* key);
    ~SecondStation();
    SecondStation(const SecondStation&) = delete;
    SecondStation& operator=(const SecondStation&) = delete;
    bool holding() const;
    // Lets go; true when the holder ended well.
    bool release();

private:
    std::string held_, go_;
    pid_t pid_ = -1;
};

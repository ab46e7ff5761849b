// The file layer's own statuses, in the record manager's number space (its
// own numbers are in platform/recman/recman.h): a leaf, so that the record
// manager interface and the file table share one list.
#pragma once

#include <cstdint>

// The library's own statuses (the record manager's are in recman.h).
constexpr int16_t kAlreadyOpen = -1;
constexpr int16_t kNoControlBlock = 3;
constexpr int16_t kNotRegistered = 12;
constexpr int16_t kOldRecordManager = 20;
constexpr int16_t kReadOnlyHandle = 99;
constexpr int16_t kNoCollatingFile = 202;
constexpr int16_t kBadHandle = 206;
constexpr int16_t kBadCloseHandle = 210;
constexpr int16_t kNoSlot = 211;
constexpr int16_t kCollatingCloseFailed = 299;
constexpr int16_t kDamagedRecord = 300;   // a stored length word that cannot be right
constexpr int16_t kNoWorkBuffer = 999;
constexpr int16_t kNoStatBuffer = 1030;

// What a status of the record manager or the file layer means, for the
// fatal report; nullptr for the statuses whose cause the system's own
// error number tells better (an I/O error, a full disk, access denied).
const char* file_status_text(int status);

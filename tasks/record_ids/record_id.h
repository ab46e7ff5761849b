// Record ids (contact and company numbers, 10 characters): the one rule by
// which an id typed by a user or read from an import becomes a key. The
// rule is chosen by LEFTJUST and RIGHTJUST, looked up at each use.
#pragma once

constexpr int kRecordIdLength = 10;

// Normalises the 10-character id in place (blank-padded, no terminator
// needed). When row and column are both not 0 the result is shown there
// in the data colour.
void normalize_record_id(char* id, int row, int column);

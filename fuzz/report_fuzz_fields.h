// The dictionary and field values the report fuzz targets compile and
// print against: every field type from 21 on, the activity fields 12 to
// 20, T1 to T9, all bound into one record and one activity whose bytes
// come from the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/records/activity_record.h"
#include "reports/report_fields.h"

// Builds one dictionary whose fields all draw on storage inside the object, then lets each input
// rewrite that storage. The constructor lays out the fields once and stores in refs the addresses
// of bytes in record, activity and calc. fill changes only bytes in record and activity, so the
// bindings hold from one input to the next. A copied object would keep refs into the original,
// which therefore has to outlive its copies.
struct FuzzFields {
    ReportDictionary dictionary;
    FieldRef refs[kReportFieldSlots] = {};
    unsigned char none[kNoValueSize] = {};
    unsigned char record[kRecordBufferSize] = {};
    ActivityRecord activity{};
    double calc[kCalcFields] = {};

    FuzzFields() {
        // Comes before the bindings below, so that slots they leave out keep what it gives them.
        bind_no_values(refs, none);
        const struct {
            int number;
            uint8_t type, length;
            size_t offset;
        } activity_fields[] = {
            {12, kDate, 8, 12}, {13, kUpperAlpha, 3, 21}, {14, kDate, 8, 24}, {15, kUpperAlpha, 3, 32},
            {16, kDollar, 8, 35}, {17, kAlpha, 78, 67}, {18, kUpperAlpha, 3, 43}, {19, kDate, 8, 46},
            {20, kUpperAlpha, 3, 54},
        };
        auto* a = reinterpret_cast<unsigned char*>(&activity);
        for (const auto& f : activity_fields) {
            dictionary.fields.entries[f.number] = entry(f.type, f.length, 0);
            refs[f.number] = {a + f.offset, field_display_width(f.type, f.length)};
        }
        // Values start after the record's first two bytes, while an entry's offset counts from
        // behind them: the first field lies at byte 2 and has offset 0.
        size_t at = 2;
        for (int type = 0; type < kDictionaryTypes; ++type) {
            const int n = kFirstStoredField + type;
            const uint8_t length = static_cast<uint8_t>(type == kAlpha ? 40 : 12);
            FieldEntry e = entry(static_cast<uint8_t>(type), length, type == kDollar ? 2 : 0);
            e.offset = static_cast<uint16_t>(at - 2);
            dictionary.fields.entries[n] = e;
            refs[n] = {record + at, field_display_width(type, length)};
            at += field_value_size(type, length);
        }
        dictionary.fields.field_count = kFirstStoredField + kDictionaryTypes;
        // Slots 0, 1 and 2 become numeric, dollar and percent, then the cycle repeats; each is
        // bound to the 8 bytes of its own double.
        for (int slot = 0; slot < kCalcFields; ++slot) {
            dictionary.calc[slot] = entry(slot % 3 == 0 ? kNumeric : slot % 3 == 1 ? kDollar : kPercent, 10, 2);
            refs[dictionary.calc_field(slot + 1)] = {reinterpret_cast<unsigned char*>(&calc[slot]), 8};
        }
    }
    static FieldEntry entry(uint8_t type, uint8_t length, uint8_t decimals) {
        FieldEntry e{};
        std::memset(e.name, 'F', sizeof e.name);
        e.type = type;
        e.length = length;
        e.decimals = decimals;
        return e;
    }
    // The record's and the activity's bytes from the input.
    void fill(const uint8_t* data, size_t size) {
        // Cleared first, so that a short input leaves no bytes of the one before. With 500 bytes,
        // 400 go to the record, 100 to the activity, and the length becomes 167.
        std::memset(record, 0, sizeof record);
        std::memset(&activity, 0, sizeof activity);
        const size_t head = size < 400 ? size : 400;
        std::memcpy(record, data, head);
        const size_t rest = size - head < 300 ? size - head : 300;
        std::memcpy(reinterpret_cast<unsigned char*>(&activity) + 2, data + head, rest);
        activity.length = static_cast<uint16_t>(67 + rest);
    }
};

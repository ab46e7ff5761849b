// The record manager's loader, and its dump of a file. The engine lives in
// every program, so loading it means checking that it answers; the command
// runner reloads its own engine when this exits 0. `btrieve --dump FILE
// [KEY]` prints each record as callers see it, whatever form the file
// stores: address, length and the bytes in hex, one record a line, in the
// order of key path KEY or, without one, as the records lie in the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/far_address.h"
#include "platform/recman/recman.h"

namespace {

constexpr int kReadOnly = -2;
constexpr int kUsage = 64, kCannotOpen = 1, kCannotRead = 2;

struct Call {
    unsigned char position[kPositionBlockSize] = {};
    unsigned char key[256] = {};

    int16_t run(uint16_t operation, void* data, uint16_t& length, int key_number) {
        dos::FarAddressScope scope;
        int16_t status = 0;
        RecordManagerRequest r{};
        r.data_buffer = scope.far(data);
        r.data_length = length;
        r.position_block_38 = scope.far(position + 38);
        r.position_block = scope.far(position);
        r.operation = operation;
        r.key_buffer = scope.far(key);
        r.key_length = 255;
        r.key_number = static_cast<int8_t>(key_number);
        r.status = scope.far(&status);
        r.interface_id = kRecordManagerInterfaceId;
        recman::raise_interrupt(&r);
        length = r.data_length;
        return status;
    }
};

int dump(const char* file, const char* key_text) {
    char* end = nullptr;
    const long key = key_text ? std::strtol(key_text, &end, 10) : -1;
    if (key_text && (*key_text == '\0' || *end != '\0' || key < 0 || key > 118)) {
        std::fprintf(stderr, "btrieve: key number %s is not a number from 0 to 118\n", key_text);
        return kUsage;
    }
    Call c;
    std::snprintf(reinterpret_cast<char*>(c.key), sizeof c.key, "%s", file);
    uint16_t length = 0;
    if (int s = c.run(recman::kOpen, nullptr, length, kReadOnly); s != recman::kOk) {
        std::fprintf(stderr, "btrieve: %s cannot be opened (status %d)\n", file, s);
        return kCannotOpen;
    }
    const bool physical = key < 0;
    const int path = physical ? 0 : static_cast<int>(key);
    std::vector<unsigned char> data(0xFFFF);
    std::string line;
    int s = 0;
    bool written = true;
    for (bool first = true; written; first = false) {
        length = static_cast<uint16_t>(data.size());
        const uint16_t op = physical ? (first ? recman::kStepFirst : recman::kStepNext)
                                     : (first ? recman::kGetFirst : recman::kGetNext);
        if ((s = c.run(op, data.data(), length, path)) != recman::kOk) break;
        uint32_t address = 0;
        uint16_t four = 4;
        if ((s = c.run(recman::kGetPosition, &address, four, path)) != recman::kOk) break;
        static const char kHex[] = "0123456789abcdef";
        line.assign(std::to_string(address) + ' ' + std::to_string(length) + ' ');
        for (uint16_t i = 0; i < length; ++i) {
            line += kHex[data[i] >> 4];
            line += kHex[data[i] & 15];
        }
        line += '\n';
        written = std::fputs(line.c_str(), stdout) != EOF;
    }
    uint16_t none = 0;
    c.run(recman::kClose, nullptr, none, 0);
    if (written && s != recman::kEndOfFile) {
        std::fprintf(stderr, "btrieve: %s cannot be read (status %d)\n", file, s);
        return kCannotRead;
    }
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("btrieve: the dump cannot be written\n", stderr);
        return kCannotRead;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--dump") == 0) {
        if (argc < 3 || argc > 4) {
            std::fputs("usage: btrieve --dump FILE [KEY]\n", stderr);
            return kUsage;
        }
        return dump(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    const recman::InterruptVector v = recman::interrupt_vector();
    if (v.offset != kRecordManagerVectorOffset) {
        std::fputs("record manager cannot be loaded\n", stderr);
        return 1;
    }
    return 0;
}

// A step's own state kept with the run's progress in two slot files beside
// the task file, named by a stamp that the restart record carries: the
// place of a report's pages and totals, a letter step's file length. The
// slots hold a head (the caller's mark, the stamp, the body's length and
// check) and the caller's body; only a whole slot with the stamp of the
// restart record is read back.
//
// The restart record and the slots share no transaction: the new state
// goes to the slot that the restart record on disk does not name, then
// its stamp goes into the restart record, which the walk writes next. A
// kill between the two leaves the older slot, still whole, named.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

// The slot files held open for a step, so that each keep is one write in
// place; closed when the last copy of the slots goes.
struct KeptFiles {
    int fds[2] = {-1, -1};
    long lengths[2] = {0, 0};  // the bytes each file holds
    std::vector<unsigned char> buffer;   // the last slot written, reused
    KeptFiles() = default;
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;
    ~KeptFiles();
    void close_all();
};

// The slots of one task list.
struct KeptSlots {
    std::string paths[2];      // DOS paths; empty: the run keeps none (no restart record)
    std::string like;          // the task file, whose mode and group they take
    int slot = 1;              // the slot the restart record names; the next state goes to the other
    std::shared_ptr<KeptFiles> files = std::make_shared<KeptFiles>();
};

// An 8-byte mark that tells whose state a slot holds.
using KeptMark = char[8];

// Names the slots of the call's list; none without a restart record.
void name_kept_slots(KeptSlots& kept, const StepCall& call);

// The body of the slot that carries the restart record's stamp, written
// under `mark`, when it is whole; its slot becomes kept.slot.
bool read_kept_state(KeptSlots& kept, const KeptMark& mark, const TaskRestart& restart,
                     std::vector<unsigned char>* body);

// A new stamp: never 0, and never one an earlier run may have left (also
// the name of a step's own runs, such as an import's progress frames).
uint64_t new_stamp();

// Writes the body to the free slot under a new stamp and stores the stamp
// in the restart record (which the caller writes next). false when the
// slot could not be written (the restart record keeps its stamp then).
bool keep_state_in_slot(KeptSlots& kept, const KeptMark& mark, TaskRestart& restart,
                        const std::vector<unsigned char>& body);

// Removes the slots.
void forget_kept_slots(const KeptSlots& kept);

// The bytes of a body, put and taken in a fixed order.
struct StateWriter {
    std::vector<unsigned char> bytes;
    // Grown and copied into: g++ 12 at -O3 takes a vector's range insert
    // of a few bytes for an overflow that is not there.
    void raw(const void* p, size_t n) {
        if (n == 0) return;
        const size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
    }
    template <typename T>
    void put(T v) { raw(&v, sizeof v); }
    void text(const std::string& t) { raw(t.c_str(), t.size() + 1); }
};

struct StateReader {
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
    bool ok = true;
    void raw(void* p, size_t n);
    template <typename T>
    T get() {
        T v{};
        raw(&v, sizeof v);
        return v;
    }
    // A text put with StateWriter::text (up to its zero byte).
    std::string text();
    bool at_end() const { return ok && at == bytes.size(); }
};

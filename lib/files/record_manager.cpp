// The single place that talks to the record manager: one parameter block per
// call, built on the stack, the interrupt raised, the length copied back.
#include "lib/files/record_manager.h"

#include <cstring>

#include "lib/files/file_statuses.h"
#include "platform/dos/far_address.h"

namespace {

// Only the offset of the vector is compared, so the segment the handler sits in plays no part.
// Both call paths ask this before they build anything.
bool handler_present() {
    return recman::interrupt_vector().offset == kRecordManagerVectorOffset;
}

// The request holds addresses, not copies: the buffers, the status word and the scope must all
// outlive the interrupt, which is why the callers keep them as locals.
RecordManagerRequest build_request(dos::FarAddressScope& scope, uint16_t operation, void* position_block,
                                   void* data_buffer, uint16_t data_length, void* key_buffer,
                                   int16_t key_number, int16_t* status) {
    RecordManagerRequest r{};
    r.data_buffer = scope.far(data_buffer);
    r.data_length = data_length;
    r.position_block_38 = position_block ? scope.far(static_cast<unsigned char*>(position_block) + 38) : 0;
    r.position_block = scope.far(position_block);
    r.operation = operation;
    r.key_buffer = scope.far(key_buffer);
    r.key_length = 255;
    // The low byte is kept as a signed value, so -1 and 255 both go out as -1.
    r.key_number = static_cast<int8_t>(key_number & 0xFF);
    r.status = scope.far(status);
    r.interface_id = kRecordManagerInterfaceId;
    return r;
}

bool g_version_checked = false;

}  // namespace

int16_t call_record_manager(uint16_t operation, void* position_block, void* data_buffer,
                            uint16_t* data_length, void* key_buffer, int16_t key_number) {
    if (!handler_present()) return recman::kRecordManagerInactive;
    dos::FarAddressScope scope;
    int16_t status = 0;
    // A null data_length sends 0, and nothing is copied back after the call.
    uint16_t length = data_length ? *data_length : 0;
    RecordManagerRequest r =
        build_request(scope, operation, position_block, data_buffer, length, key_buffer, key_number, &status);
    recman::raise_interrupt(&r);
    // The length is copied back whatever the status, so a caller that repeats a call must set it
    // again first.
    if (data_length) *data_length = r.data_length;
    return status;
}

int16_t call_record_manager_as_client(uint16_t operation, void* position_block, void* data_buffer,
                                      uint16_t* data_length, void* key_buffer, int16_t key_number,
                                      const void* client_id) {
    if (!handler_present()) return recman::kRecordManagerInactive;
    // The question goes through the plain call, which needs no client. Only a good answer is
    // remembered; after a failure the next call asks again.
    if (!g_version_checked) {
        unsigned char version[5] = {};
        uint16_t length = sizeof version;
        unsigned char key[64] = {};
        int16_t st = call_record_manager(recman::kVersion, nullptr, version, &length, key, 0);
        // Low byte first: bytes 6 and 0 give 6.
        uint16_t major = static_cast<uint16_t>(version[0] | (version[1] << 8));
        if (st != 0 || major < 6) return kOldRecordManager;
        g_version_checked = true;
    }
    dos::FarAddressScope scope;
    int16_t status = 0;
    uint16_t length = data_length ? *data_length : 0;
    RecordManagerRequest r =
        build_request(scope, operation, position_block, data_buffer, length, key_buffer, key_number, &status);
    // The interrupt gets ext, which leads to client, which leads to r and the client id.
    RecordManagerClientRecord client{scope.far(&r), scope.far(client_id)};
    RecordManagerClientExtension ext{};
    std::memcpy(ext.signature, "PMSW", 4);
    ext.version = 0x0101;
    ext.four = 4;
    ext.client_record = scope.far(&client);
    ext.client_record_again = ext.client_record;
    ext.self = scope.far(&ext);
    recman::raise_interrupt(&ext);
    // The reported length comes back in r, the inner request, not in ext.
    if (data_length) *data_length = r.data_length;
    return status;
}

int16_t reset_record_manager() {
    uint16_t length = 0;
    unsigned char key[20] = {};
    return call_record_manager(recman::kReset, nullptr, nullptr, &length, key, 1);
}

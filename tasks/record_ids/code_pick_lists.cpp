// pick_field_code and pick_test_name: list descriptors filled from a field
// definition or for CODES.SYS, handed to the lettered pick list.
#include "tasks/record_ids/code_pick_lists.h"

#include <string>

#include "lib/picklist/pick_list.h"
#include "lib/records/record_text.h"

namespace {

constexpr uint16_t kCodeDescriptionOffset = 12;
constexpr uint16_t kTestDescriptionOffset = 13;
constexpr uint8_t kDescriptionWidth = 20;
constexpr int kTestWidth = 2;

}  // namespace

uint16_t pick_field_code(char* value, const FieldDefinition& definition, const char* field_name) {
    if (definition.coded != 'F') return 0;
    // Both texts are held in named strings so that the pointers passed on stay valid until the
    // list has closed.
    const std::string file(field_text(definition.code_file));
    const std::string prefix(field_text(definition.code_prefix));
    const ListDescriptor d = make_list_descriptor(file.c_str(), prefix.c_str(), kCodeDescriptionOffset,
                                                  kDescriptionWidth);
    uint16_t key = 0;
    int width = definition.width;
    // A definition without a usable width still yields a one-character code, so value needs room
    // for at least one character.
    if (width <= 0) width = 1;
    pick_from_list(&d, value, &key, width, field_name);
    return key;
}

int pick_test_name(char* test) {
    const ListDescriptor d = make_list_descriptor("CODES.SYS", "2", kTestDescriptionOffset, kDescriptionWidth);
    uint16_t key = 0;
    // The ending key is dropped here and the list's own result returned, whereas pick_field_code
    // returns the key; callers cannot treat the two results alike.
    return pick_from_list(&d, test, &key, kTestWidth, "Tests");
}

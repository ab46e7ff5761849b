// Keys and small readers of the VOLUME.SYS and PARM.SYS settings records.
#include "lib/settings/settings_records.h"

KeyText volume_key(std::string_view kind, std::string_view database_name) {
    return KeyText().add_padded(kind, 2).add_padded(database_name, kDatabaseNameSize);
}

std::string_view default_printer_code(const SystemParameters& parameters, int port) {
    if (port < 1 || port > 3) return {};
    return field_text(parameters.default_printers[port - 1]);
}

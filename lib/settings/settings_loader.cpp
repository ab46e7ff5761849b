// The database settings loaded into the run settings from PARM.SYS and
// VOLUME.SYS, each record read into a zero-filled buffer of its own.
#include "lib/settings/settings_loader.h"

#include <cstring>

namespace {
// Copies a blank-padded field into a zero-terminated one, trailing blanks removed.
template <size_t N>
void copy_trimmed(char (&to)[N], const char* from, size_t width) {
    // Zeroing the whole target first supplies the terminator and removes the rest of a longer
    // earlier text.
    std::memset(to, 0, N);
    // At most N - 1 characters are taken: a 66-character directory fits its 67-byte target whole,
    // with the last byte left zero.
    const std::string_view text = field_text(from, width < N ? width : N - 1);
    std::memcpy(to, text.data(), text.size());
}

// Success and "not found" pass straight through for the caller to judge. For any other status the
// return value of `check` replaces it, so a handler that returns can change what the load does
// next.
int16_t checked(FileErrorCheck check, const char* operation, int handle, int16_t status) {
    if (status == 0 || status == recman::kKeyNotFound || !check) return status;
    return check(operation, handle, status);
}
}  // namespace

void apply_database_record(RunSettings& settings, const DatabaseRecord& record) {
    copy_trimmed(settings.company_name, record.title, sizeof record.title);
    copy_trimmed(settings.data_dir, record.data_dir, sizeof record.data_dir);
    copy_trimmed(settings.activity_dir, record.activity_dir, sizeof record.activity_dir);
    copy_trimmed(settings.definitions_dir, record.definitions_dir, sizeof record.definitions_dir);
    settings.company_file_in_use = record.company_file_in_use;
    for (size_t i = 0; i < sizeof record.option_flags; ++i)
        settings.option_flags[i] = record.option_flags[i] == 'Y' ? 'Y' : 'N';
    settings.option_flags[sizeof record.option_flags] = '\0';
    const char rule = record.follow_up_rule;
    // '3' gives 3; a blank or a letter gives 1.
    settings.follow_up_rule = rule >= '0' && rule <= '9' ? rule - '0' : 1;
    settings.formal_salutations = record.salutation_style == 'F';
    settings.spare_option = record.spare_option == 'Y';
    settings.login_option = record.login_option == 'Y';
}

int16_t read_key_setup(int volume_handle, std::string_view kind, std::string_view database_name, KeySetup& setup) {
    setup = KeySetup{};
    return read_stored(volume_handle, volume_key(kind, database_name), &setup, sizeof setup, true);
}

int16_t read_system_parameters(int parm_handle, SystemParameters& parameters) {
    parameters = SystemParameters{};
    return read_stored(parm_handle, KeyText(kSystemParametersKey), &parameters, sizeof parameters, true);
}

int16_t load_database_settings(RunSettings& settings, int volume_handle, FileErrorCheck check) {
    SystemParameters parameters{};
    char parm_path[] = "PARM.SYS";
    int parm_handle = 0;
    int16_t status = checked(check, "open parm.sys", 0, open_file(&parm_handle, parm_path, kModeReadOnly));
    // A file that was already open is read as well, but only one opened by this call is closed
    // below. If the open fails, the parameters stay zero-filled and DOS commands count as allowed.
    if (status == 0 || status == kAlreadyOpen) {
        checked(check, "read parm.sys", parm_handle, read_system_parameters(parm_handle, parameters));
        if (status == 0) close_file(parm_handle);
    }
    settings.dos_commands_allowed = parameters.dos_commands != 'N';

    // The length is bounded by the key's name size; a shorter name is padded when the key is
    // built.
    const std::string_view name(settings.database_name, strnlen(settings.database_name, kDatabaseNameSize));
    DatabaseRecord record{};
    status = checked(check, "read", volume_handle,
                     read_stored(volume_handle, volume_key(kDatabaseKind, name), &record, sizeof record, true));
    // Unlike the key set-ups below, this record is required, so "not found" ends the load too,
    // before any database setting is changed.
    if (status != 0) return status;
    // Must come before the company test below, which reads the flag set here. A later failure
    // returns with these settings already applied.
    apply_database_record(settings, record);

    status = checked(check, "read VOL", volume_handle,
                     read_key_setup(volume_handle, kContactKeySetupKind, name, settings.current_key_setup));
    if (status != 0 && status != recman::kKeyNotFound) return status;
    // Cleared even when the company file is not in use, so that no set-up of a database loaded
    // earlier remains.
    settings.second_key_setup = KeySetup{};
    if (settings.company_file_in_use == 'Y') {
        status = checked(check, "read VOL", volume_handle,
                         read_key_setup(volume_handle, kCompanyKeySetupKind, name, settings.second_key_setup));
        if (status != 0 && status != recman::kKeyNotFound) return status;
    }
    return 0;
}

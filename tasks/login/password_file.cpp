// Reading the password file: its mode checked before a byte is read, the
// password put into the run settings as the "PW " word would put it, and
// every copy on the way wiped.
#include "tasks/login/password_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/settings/run_settings.h"
#include "platform/dos/environment.h"
#include "platform/dos/secret_file.h"
#include "tasks/records/run_exit.h"

namespace {

constexpr size_t kPasswordWidth = 4;

}  // namespace

bool take_password_file() {
    const char* path = dos::environment_value(kPasswordFileVariable);
    if (path == nullptr || path[0] == '\0') return true;
    std::string secret;
    unsigned mode = 0;
    const dos::SecretFile st = dos::read_secret_file(path, kPasswordWidth, &secret, &mode);
    char text[160];
    switch (st) {
        case dos::SecretFile::kRead: break;
        case dos::SecretFile::kExposed:
            std::snprintf(text, sizeof text, "%s: %.80s may be read by other users (mode %04o); make it 0600",
                          kPasswordFileVariable, path, mode);
            tell_run(text);
            return false;
        case dos::SecretFile::kMissing:
        case dos::SecretFile::kNotFile:
            std::snprintf(text, sizeof text, "%s: %.80s cannot be read as a file", kPasswordFileVariable, path);
            tell_run(text);
            return false;
    }
    RunSettings& rs = run_settings();
    char password[kPasswordWidth + 1];
    std::snprintf(password, sizeof password, "%-4.4s", secret.c_str());
    for (char& c : password) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::memcpy(rs.password, password, sizeof rs.password);
    dos::wipe_secret(password, sizeof password);
    dos::wipe_secret(secret.data(), secret.size());
    return true;
}

// The password of a command-line log-in read from a file, for runs started
// by cron or a script: the file that PELLMARK_PASSWORD_FILE names, which
// only its owner may read (mode 0600 or narrower); a password on the
// command line is visible to other users until the program has read it.
#pragma once

constexpr char kPasswordFileVariable[] = "PELLMARK_PASSWORD_FILE";

// When the variable is set: the file's first line, upper-cased and cut to
// 4 characters, becomes the run settings' password. true when taken (or
// the variable is not set); false after a message when the file is
// missing or may be read by others (the log-in is then refused).
bool take_password_file();

// File region locks as DOS gave them (lock/unlock a byte range of an open
// file), built on OFD byte-range locks so that two handles of one process
// exclude each other too and a lock vanishes with its holder.
#pragma once

#include <cstdint>

namespace dos {

// One attempt, no waiting: 0 when the range is now held through fd, 1 when
// another handle holds part of it, -1 on any other failure.
int try_lock_region(int fd, int64_t offset, int64_t length);
// The same for a shared hold: any number of handles share the range while
// none holds it alone.
int try_share_region(int fd, int64_t offset, int64_t length);
// Releases what fd holds of the range; 0 when done.
int unlock_region(int fd, int64_t offset, int64_t length);

}  // namespace dos

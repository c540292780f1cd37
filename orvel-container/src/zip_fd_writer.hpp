// A libzip source that writes an archive straight into an open file, so
// the archive can be built inside the temporary file of an atomic
// replacement instead of libzip's own temporary file.
#pragma once

#include <zip.h>

namespace orvel_container {

// A new writable source over `fd` (not owned; it must outlive the source).
// The archive starts empty: nothing is read from the file.
zip_source_t* fd_write_source(int fd, zip_error_t* error);

}  // namespace orvel_container

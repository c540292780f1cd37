/*
 * Lets libzip write an archive through callbacks into an open descriptor. fd_write_source() puts
 * the descriptor and the last error in a State on the heap; callback() serves libzip's commands
 * from it, and ZIP_SOURCE_FREE deletes it. Writing begins by emptying the file, and later writes,
 * seeks and tells go by the descriptor's own position, so nothing else may move it meanwhile.
 */
#include "zip_fd_writer.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "orvel_base/atomic.h"

namespace orvel_container {

namespace {

struct State {
  int fd;
  zip_error_t error;
};

zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* state = static_cast<State*>(userdata);
  // Takes errno as it stands, so it must run before another call can change it.
  auto system_error = [&](int code) {
    zip_error_set(&state->error, code, errno);
    return zip_int64_t{-1};
  };
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = 0;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    // Bytes go straight to the file, so a commit has nothing left to do and a rollback takes
    // nothing back; after a failed write the file's contents are not to be used.
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
      return 0;
    case ZIP_SOURCE_READ:
      return 0;  // the archive starts empty
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      if (::ftruncate(state->fd, 0) != 0) return system_error(ZIP_ER_WRITE);
      if (::lseek(state->fd, 0, SEEK_SET) < 0) return system_error(ZIP_ER_SEEK);
      return 0;
    case ZIP_SOURCE_WRITE: {
      int err = orvel_base::write_all(state->fd,
                                      std::string_view(static_cast<const char*>(data), length));
      if (err != 0) {
        // write_all() returns the error code, while system_error() reads errno.
        errno = err;
        return system_error(ZIP_ER_WRITE);
      }
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      const off_t now = ::lseek(state->fd, 0, SEEK_CUR);
      // Finding the end moves the position, so the old one is taken first; from 100, a relative
      // seek of -20 gives 80.
      const off_t end = ::lseek(state->fd, 0, SEEK_END);
      if (now < 0 || end < 0) return system_error(ZIP_ER_SEEK);
      const zip_int64_t target = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(now),
                                                                static_cast<zip_uint64_t>(end),
                                                                data, length, &state->error);
      if (target < 0) return -1;
      if (::lseek(state->fd, target, SEEK_SET) < 0) return system_error(ZIP_ER_SEEK);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      off_t now = ::lseek(state->fd, 0, SEEK_CUR);
      if (now < 0) return system_error(ZIP_ER_TELL);
      return now;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state->error);
      delete state;
      return 0;
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

zip_source_t* fd_write_source(int fd, zip_error_t* error) {
  auto* state = new State{fd, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function_create(callback, state, error);
  // Without a source no ZIP_SOURCE_FREE will come, so the state is freed here.
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace orvel_container

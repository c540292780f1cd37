// Owners for libzip's archive and entry handles.
#pragma once

#include <zip.h>

#include <memory>
#include <string>

namespace orvel_container {

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// An archive opened for reading; discarding it closes its descriptor.
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileClose>;

inline std::string zip_error_text(zip_t* archive) {
  return zip_error_strerror(zip_get_error(archive));
}
inline std::string zip_error_text(zip_file_t* file) {
  return zip_error_strerror(zip_file_get_error(file));
}
inline std::string zip_error_text_code(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace orvel_container

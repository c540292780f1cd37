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

// The archive reader's fault in words for the person, where its own words
// ("No password provided", "Compression method not supported", "CRC error")
// would mean nothing to them; any other fault in the reader's words.
inline std::string zip_error_words(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
      return "it is locked with a password, and Ruze opens no locked files";
    case ZIP_ER_COMPNOTSUPP:
      return "it is packed in a way Ruze cannot unpack";
    case ZIP_ER_CRC:
      return "its contents do not match their checksum, so the file is damaged";
    case ZIP_ER_INCONS:
      return "its list of contents does not match what it holds, so the file is damaged";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "its packed data is damaged";
    case ZIP_ER_NOZIP:
      return "it is not a zip archive";
    default:
      return zip_error_strerror(error);
  }
}
inline std::string zip_error_text(zip_t* archive) {
  return zip_error_words(zip_get_error(archive));
}
inline std::string zip_error_text(zip_file_t* file) {
  return zip_error_words(zip_file_get_error(file));
}
inline std::string zip_error_text_code(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_words(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace orvel_container

// Helpers of the update tests: whole files read and written as bytes, and
// text in Base64 as the build takes a public key.
#pragma once

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace update_files {

// The file's bytes; empty when it cannot be read.
inline std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file with `text`.
inline void write(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string base64(const std::string& s) {
  gchar* b = g_base64_encode(reinterpret_cast<const guchar*>(s.data()), s.size());
  std::string out(b);
  g_free(b);
  return out;
}

}  // namespace update_files

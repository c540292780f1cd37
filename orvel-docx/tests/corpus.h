// Test helpers: the Word documents of the shared corpus and their parts.
#pragma once

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corpus {

inline const std::filesystem::path kDocx = std::filesystem::path(ORVEL_CORPUS_DIR) / "docx";

inline bool present() { return std::filesystem::exists(kDocx); }

// Every .docx of the corpus, in name order.
inline std::vector<std::filesystem::path> documents() {
  std::vector<std::filesystem::path> out;
  if (!present()) return out;
  for (const auto& e : std::filesystem::directory_iterator(kDocx)) {
    if (e.path().extension() == ".docx") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The entries of a package whose names pass `keep`, with their bytes;
// nothing for a file libzip cannot open.
template <class Keep>
std::vector<std::pair<std::string, std::string>> parts(const std::filesystem::path& docx,
                                                       Keep keep) {
  std::vector<std::pair<std::string, std::string>> out;
  int err = 0;
  zip_t* z = zip_open(docx.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const std::string name = zip_get_name(z, index, 0);
    if (!keep(name)) continue;
    zip_stat_t st;
    if (zip_stat_index(z, index, 0, &st) != 0 || st.size > (64u << 20)) continue;
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (f && zip_fread(f, data.data(), data.size()) == static_cast<zip_int64_t>(data.size())) {
      out.emplace_back(name, std::move(data));
    }
    if (f) zip_fclose(f);
  }
  zip_discard(z);
  return out;
}

inline std::string part(const std::filesystem::path& docx, const std::string& name) {
  auto found = parts(docx, [&](const std::string& n) { return n == name; });
  return found.empty() ? std::string() : std::move(found.front().second);
}

}  // namespace corpus

// libFuzzer target: any bytes as a dictionary pack. The first byte chooses
// between reading the pack in memory and installing it into a scratch store
// (its digest is worked out here, so the install goes past the digest check).
// Every file read must have a name that stays inside the pack's folder, and
// an install must write nothing outside the store. Run by tools/fuzz-spelling.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "spelling/pack.h"

namespace fs = std::filesystem;

namespace {

// A "/"-separated name whose every part is a plain name: not empty, not "."
// or "..", no backslash. "sub/LICEN.." is such a name: its dots belong to the
// file's own name and it stays inside the folder.
bool stays_inside(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos)
      return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

const fs::path& scratch() {
  static const fs::path root = [] {
    char tmpl[] = "/tmp/pack-fuzz-XXXXXX";
    return fs::path(mkdtemp(tmpl));
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool install = data[0] & 1;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!install) {
    auto files = ruvivudod::spelling::unpack(bytes, "xx");
    if (!files) return 0;
    std::uint64_t total = 0;
    for (const auto& f : *files) {
      total += f.bytes.size();
      if (!stays_inside(f.path)) std::abort();
    }
    if (total > (128u << 20)) std::abort();
    return 0;
  }
  const fs::path store = scratch() / "store";
  const fs::path dictionaries = store / "dictionaries";
  auto done = ruvivudod::spelling::install_pack(bytes, ruvivudod::spelling::sha256_hex(bytes), "xx",
                                                dictionaries);
  // Nothing but the store's one folder may appear in the scratch folder,
  // and in the store nothing but the installed pack.
  for (const auto& e : fs::directory_iterator(scratch()))
    if (e.path() != store) std::abort();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dictionaries, ec))
    if (!done || e.path().filename() != "xx") std::abort();
  fs::remove_all(store, ec);
  return 0;
}

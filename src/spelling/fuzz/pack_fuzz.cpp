// libFuzzer target: any bytes as a dictionary pack. The first byte chooses
// between reading the pack in memory and installing it into a scratch store
// (its digest is worked out here, so the install goes past the digest check).
// Every file read must have a name that stays inside the pack's folder, and
// an install must write nothing outside the store. Built by tools/fuzz-spelling.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "spelling/pack.h"

namespace fs = std::filesystem;

namespace {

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
      if (f.path.empty() || f.path.front() == '/' || f.path.find("..") != std::string::npos ||
          f.path.find('\\') != std::string::npos)
        std::abort();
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

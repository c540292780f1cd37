// Build step: turns every file of the editor page folder into one Brotli
// stream each and writes the embedded asset table.
//
//   asset_gen OUT_DIR PAGE_DIR JOINED_JS...
//
// Writes OUT_DIR/assets.bin (all streams back to back), OUT_DIR/assets.S
// (which pulls assets.bin into .rodata) and OUT_DIR/assets_table.cpp (keys,
// offsets, the perfect-hash slots and the script hashes).
//
// Each JOINED_JS is a file made at build time, served under its own name in
// place of a page file of that name (the served index.html, which loads the
// joined page.js). A joined module as tools/assemble-main.js joins it (the one
// place that rule is written), NAME.js joined from PAGE_DIR/NAME/, is served as
// "/NAME.js" and the files of NAME/ are not served on their own.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "orvel_shell/asset_hash.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string key;
  std::string bytes;
  std::string packed;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string brotli(const std::string& in) {
  size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  std::string out(size, '\0');
  // The best quality is slow on large files (the fonts); they get a quicker one.
  int quality = in.size() > (512u << 10) ? 9 : BROTLI_MAX_QUALITY;
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(size);
  return out;
}

std::string sha256_base64(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return reinterpret_cast<char*>(b64);
}

bool is_script(const std::string& key) {
  auto ends = [&](const char* s) {
    std::string e(s);
    return key.size() >= e.size() && key.compare(key.size() - e.size(), e.size(), e) == 0;
  };
  return ends(".js") || ends(".mjs");
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 4) {
    std::cerr << "usage: asset_gen OUT_DIR PAGE_DIR JOINED_JS...\n";
    return 2;
  }
  fs::path out_dir = argv[1], page = argv[2];
  std::vector<fs::path> joined(argv + 3, argv + argc);
  fs::create_directories(out_dir);

  auto is_joined = [&](const std::string& rel) {
    for (const auto& j : joined) {
      if (rel == j.filename().string()) return true;
      if (j.extension() == ".js" && rel.rfind(j.stem().string() + "/", 0) == 0) return true;
    }
    return false;
  };
  std::vector<Entry> entries;
  for (auto it = fs::recursive_directory_iterator(page); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), page).generic_string();
    if (is_joined(rel)) continue;  // replaced by a made file, or joined into one; added below
    entries.push_back({"/" + rel, read_file(it->path()), {}});
  }
  for (const auto& j : joined) entries.push_back({"/" + j.filename().string(), read_file(j), {}});
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key; });
  for (auto& e : entries) e.packed = brotli(e.bytes);

  // Perfect hash by hash and displace: keys fall into buckets by a first
  // hash; each bucket, largest first, gets the smallest seed that puts all
  // its keys into free slots. Lookup is two hashes and one comparison.
  size_t size = 1;
  while (size < entries.size() * 2) size <<= 1;
  size_t buckets = std::max<size_t>(1, entries.size());
  std::vector<std::vector<size_t>> members(buckets);
  for (size_t i = 0; i < entries.size(); ++i)
    members[orvel_shell::asset_hash(entries[i].key, 0) % buckets].push_back(i);
  std::vector<size_t> order(buckets);
  for (size_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return members[a].size() > members[b].size(); });
  std::vector<uint32_t> slots(size, 0);
  std::vector<uint32_t> seeds(buckets, 0);
  for (size_t b : order) {
    if (members[b].empty()) continue;
    for (uint32_t seed = 1;; ++seed) {
      std::vector<size_t> taken;
      bool ok = true;
      for (size_t i : members[b]) {
        size_t slot = orvel_shell::asset_hash(entries[i].key, seed) & (size - 1);
        if (slots[slot] || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
          ok = false;
          break;
        }
        taken.push_back(slot);
      }
      if (!ok) continue;
      for (size_t k = 0; k < taken.size(); ++k)
        slots[taken[k]] = static_cast<uint32_t>(members[b][k] + 1);
      seeds[b] = seed;
      break;
    }
  }

  std::string blob;
  std::ostringstream table;
  table << "// Generated by tools/asset_gen from the page folder. Do not edit.\n"
        << "#include \"orvel_shell/assets.h\"\n\n"
        << "extern \"C\" const unsigned char orvel_assets_blob[];\n\n"
        << "namespace {\n"
        << "const orvel_shell::PackedAsset kEntries[] = {\n";
  for (auto& e : entries) {
    table << "  {" << c_string(e.key) << ", orvel_assets_blob + " << blob.size() << ", "
          << e.packed.size() << ", " << e.bytes.size() << "},\n";
    blob += e.packed;
  }
  table << "};\nconst uint32_t kSlots[] = {";
  for (size_t i = 0; i < slots.size(); ++i) table << (i % 16 ? " " : "\n  ") << slots[i] << ",";
  table << "\n};\nconst uint32_t kSeeds[] = {";
  for (size_t i = 0; i < seeds.size(); ++i) table << (i % 16 ? " " : "\n  ") << seeds[i] << ",";
  table << "\n};\nconst char* const kScriptHashes[] = {\n";
  size_t scripts = 0;
  for (auto& e : entries) {
    if (!is_script(e.key)) continue;
    table << "  \"'sha256-" << sha256_base64(e.bytes) << "'\",\n";
    ++scripts;
  }
  if (scripts == 0) table << "  nullptr,\n";
  table << "};\n}  // namespace\n\n"
        << "namespace ruvivudod {\n"
        << "const orvel_shell::PackedAssetTable& embedded_assets() {\n"
        << "  static const orvel_shell::PackedAssetTable table{kEntries, " << entries.size()
        << ", kSlots, " << slots.size() << ", kSeeds, " << seeds.size() << ", kScriptHashes, "
        << scripts << "};\n  return table;\n}\n}  // namespace ruvivudod\n";

  std::ofstream(out_dir / "assets.bin", std::ios::binary) << blob;
  std::ofstream(out_dir / "assets_table.cpp") << table.str();
  std::ofstream(out_dir / "assets.S")
      << "  .section .rodata\n  .balign 16\n  .global orvel_assets_blob\n"
      << "  .type orvel_assets_blob, @object\norvel_assets_blob:\n"
      << "  .incbin \"" << (fs::absolute(out_dir) / "assets.bin").string() << "\"\n"
      << "  .byte 0\n  .section .note.GNU-stack,\"\",@progbits\n";
  return 0;
} catch (const std::exception& e) {
  std::cerr << "asset_gen: " << e.what() << "\n";
  return 1;
}

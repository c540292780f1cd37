// Build step: turns every file of the editor page folder into one Brotli
// stream each and writes the embedded asset table.
//
//   asset_gen OUT_DIR PAGE_DIR
//
// Writes OUT_DIR/assets.bin (all streams back to back), OUT_DIR/assets.S
// (which pulls assets.bin into .rodata) and OUT_DIR/assets_table.cpp (keys,
// offsets, the perfect-hash slots and the script hashes).
//
// The main module is assembled here: every file of PAGE_DIR/main/ in name
// order, inside one strict-mode function scope, served as "/main.js". The
// files of main/ are not served on their own.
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
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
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

// Must match orvel_shell::asset_hash.
uint64_t fnv1a(const std::string& s, uint64_t seed) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return h;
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

std::string assemble_main(const fs::path& dir) {
  std::vector<fs::path> parts;
  for (auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".js") parts.push_back(e.path());
  std::sort(parts.begin(), parts.end());
  std::string out = "(function () {\n'use strict';\n";
  for (auto& p : parts) {
    out += "// ---- " + p.filename().string() + "\n";
    out += read_file(p);
    if (out.back() != '\n') out += '\n';
  }
  out += "})();\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3) {
    std::cerr << "usage: asset_gen OUT_DIR PAGE_DIR\n";
    return 2;
  }
  fs::path out_dir = argv[1], page = argv[2];
  fs::create_directories(out_dir);

  std::vector<Entry> entries;
  for (auto it = fs::recursive_directory_iterator(page); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), page).generic_string();
    if (rel.rfind("main/", 0) == 0) continue;
    if (rel == "main.js") continue;  // assembled below
    entries.push_back({"/" + rel, read_file(it->path()), {}});
  }
  if (fs::is_directory(page / "main")) entries.push_back({"/main.js", assemble_main(page / "main"), {}});
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key; });
  for (auto& e : entries) e.packed = brotli(e.bytes);

  // Perfect hash: a seed with no collision, in a table at least twice the size.
  // For n keys in m slots a seed works with probability about exp(-n*n/2m), so
  // at twice the size a table of a hundred keys would need tens of millions of
  // seeds; the table doubles instead whenever a few thousand seeds have failed.
  constexpr uint64_t kSeedsPerSize = 4096;
  size_t size = 1;
  while (size < entries.size() * 2) size <<= 1;
  uint64_t seed = 0;
  std::vector<uint32_t> slots;
  for (uint64_t tried = 0;; ++seed, ++tried) {
    if (tried == kSeedsPerSize) {
      size <<= 1;
      tried = 0;
    }
    slots.assign(size, 0);
    bool ok = true;
    for (size_t i = 0; i < entries.size() && ok; ++i) {
      auto& slot = slots[fnv1a(entries[i].key, seed) & (size - 1)];
      if (slot) ok = false;
      slot = static_cast<uint32_t>(i + 1);
    }
    if (ok) break;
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
        << ", kSlots, " << slots.size() << ", " << seed << "ull, kScriptHashes, " << scripts
        << "};\n  return table;\n}\n}  // namespace ruvivudod\n";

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

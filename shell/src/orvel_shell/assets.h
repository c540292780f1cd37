// The page's files, carried in the program as Brotli streams, and the
// resolution of a request on the application's origin to one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel_shell/asset_hash.h"

namespace orvel_shell {

struct PackedAsset {
  const char* key;            // "/index.html": path in the page folder with a leading "/"
  const unsigned char* data;  // one plain Brotli stream
  size_t packed_size;
  size_t size;  // unpacked size
};

// The generated table: a perfect-hash map from key to entry (constant-time
// lookup), plus the CSP hash source of every script file.
struct PackedAssetTable {
  const PackedAsset* entries;
  size_t count;
  const uint32_t* slots;  // entry index + 1, or 0 for an empty slot
  size_t slot_count;      // a power of two
  const uint32_t* seeds;  // per first-level bucket: the seed of the second hash
  size_t bucket_count;
  const char* const* script_hashes;  // "'sha256-…'" each
  size_t script_count;
};

// The slot of `key`: bucket by asset_hash(key, 0), then the bucket's seed.
size_t asset_slot(const PackedAssetTable& table, std::string_view key);

// Where the shell takes the page's files from.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The unpacked bytes of the file with this key, or nothing. An entry that
  // does not decompress counts as missing.
  virtual std::optional<std::string> get(std::string_view key) const = 0;
  // The script hash sources for a page: every script file's hash, followed by
  // the page's own inline-script hashes (none: the page has no inline script).
  virtual std::vector<std::string> script_hashes(std::string_view key) const = 0;
};

class EmbeddedAssets final : public AssetSource {
 public:
  explicit EmbeddedAssets(const PackedAssetTable& table) : table_(table) {}
  std::optional<std::string> get(std::string_view key) const override;
  std::vector<std::string> script_hashes(std::string_view key) const override;
  const PackedAsset* find(std::string_view key) const;
  size_t size() const { return table_.count; }

 private:
  const PackedAssetTable& table_;
};

// Unpacks one Brotli stream; nothing when it is damaged or unpacks to more
// than `limit` bytes.
std::optional<std::string> unbrotli(const unsigned char* data, size_t size, size_t limit);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Resolves `url` (an address on the application's origin, or just its path)
// to a response: query and fragment cut, one trailing "/" removed, the path
// percent-decoded, then the key, key + ".html", key + "/index.html" and
// "/index.html" tried in turn. HTML answers carry the policy `csp` with the
// script hashes added to script-src. `origin` goes into
// Access-Control-Allow-Origin.
AssetResponse resolve_asset(const AssetSource& source, std::string_view url,
                            std::string_view origin, std::string_view csp);

// The policy text with the hash sources appended to its script-src directive.
std::string policy_with_hashes(std::string_view csp, const std::vector<std::string>& hashes);

// Content type from the bytes where they carry a signature, else from the
// extension of the requested path (HTML when neither says).
std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace orvel_shell

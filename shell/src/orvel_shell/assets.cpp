/*
 * Turns a request address into a response filled from an in-memory table of Brotli streams.
 * resolve_asset reduces the address to a key and asks an AssetSource for it, then for up to three
 * fallbacks. EmbeddedAssets answers by hashing the key to a slot, comparing the stored key and
 * unpacking the entry afresh on every hit. The unpacked bytes and the requested path decide the
 * content type, while the key that answered decides whether a content policy is attached.
 */
#include "orvel_shell/assets.h"

#include <brotli/decode.h>

#include <memory>

#include "orvel_base/text.h"

namespace orvel_shell {

size_t asset_slot(const PackedAssetTable& t, std::string_view key) {
  uint32_t seed = t.seeds[asset_hash(key, 0) % t.bucket_count];
  // The mask replaces a modulo and works only because slot_count is a power of two: with 8 slots,
  // a hash of 29 gives 29 & 7 = 5.
  return asset_hash(key, seed) & (t.slot_count - 1);
}

const PackedAsset* EmbeddedAssets::find(std::string_view key) const {
  if (table_.slot_count == 0 || table_.bucket_count == 0) return nullptr;
  uint32_t slot = table_.slots[asset_slot(table_, key)];
  if (slot == 0) return nullptr;
  const PackedAsset& e = table_.entries[slot - 1];
  // A key outside the table still hashes to some slot, which may be filled, so this comparison is
  // what tells a hit from a miss.
  return key == e.key ? &e : nullptr;
}

std::optional<std::string> unbrotli(const unsigned char* data, size_t size, size_t limit) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> st(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!st) return std::nullopt;
  std::string out;
  out.reserve(size);
  size_t avail_in = size;
  const uint8_t* next_in = data;
  uint8_t buf[65536];
  for (;;) {
    size_t avail_out = sizeof buf;
    uint8_t* next_out = buf;
    auto r = BrotliDecoderDecompressStream(st.get(), &avail_in, &next_in, &avail_out, &next_out,
                                           nullptr);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
    // Checked after each append, so the output passes the limit by at most one 64 KiB buffer
    // before the stream is given up.
    if (out.size() > limit) return std::nullopt;
    // Input left over after the stream's end counts as damage.
    if (r == BROTLI_DECODER_RESULT_SUCCESS)
      return avail_in == 0 ? std::optional(out) : std::nullopt;
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or the stream ended early
  }
}

std::optional<std::string> EmbeddedAssets::get(std::string_view key) const {
  const PackedAsset* e = find(key);
  if (!e) return std::nullopt;
  auto bytes = unbrotli(e->data, e->packed_size, e->size);
  // The limit only bounds the size from above, so a stream that unpacks too short is caught here.
  if (!bytes || bytes->size() != e->size) return std::nullopt;
  return bytes;
}

// The key is ignored: every page gets the whole list. The two pointers are taken as an iterator
// range, so a count of zero gives an empty vector.
std::vector<std::string> EmbeddedAssets::script_hashes(std::string_view) const {
  return {table_.script_hashes, table_.script_hashes + table_.script_count};
}

namespace {

// Percent-decodes, then replaces invalid UTF-8 with U+FFFD.
std::string percent_decode(std::string_view in) {
  const std::string raw = orvel_base::percent_decoded(in);
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
  size_t n = raw.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    // The lead byte gives the sequence length, and 0 marks a byte that cannot start one. For 0xC3
    // 0xA9, 0xC3 >> 5 is 6, so the length is 2 and the code point becomes (3 << 6) | 0x29 = 0xE9.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3f);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. 0xC0 0xAF would spell
    // "/" as 0x2F, which is below 0x80, so each of its two bytes becomes U+FFFD instead.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)))
      ok = false;
    if (ok) {
      out.append(raw, i, len);
      i += len;
    } else {
      out += "\xef\xbf\xbd";
      i += 1;
    }
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view e) {
  return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string content_type_for(std::string_view path, std::string_view b) {
  if (starts_with(b, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with(b, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return "image/gif";
  if (starts_with(b, "RIFF") && b.size() >= 12 && b.substr(8, 4) == "WEBP") return "image/webp";
  if (starts_with(b, std::string_view("\x00\x01\x00\x00", 4)) || starts_with(b, "true"))
    return "font/ttf";
  if (starts_with(b, "OTTO")) return "font/otf";
  if (starts_with(b, "wOFF")) return "font/woff";
  if (starts_with(b, "wOF2")) return "font/woff2";
  std::string_view head = b.substr(0, 512);
  size_t i = 0;
  while (i < head.size() &&
         (head[i] == ' ' || head[i] == '\n' || head[i] == '\r' || head[i] == '\t'))
    ++i;
  // Fifteen characters cover the longest prefix tested, which has 14. This test precedes the
  // extensions so that the index page, served in place of a missing app.js, is still text/html
  // when it opens with one of these tags.
  const std::string lower = orvel_base::ascii_lower(head.substr(i, 15));
  if (starts_with(lower, "<!doctype html") || starts_with(lower, "<html") ||
      starts_with(lower, "<head") || starts_with(lower, "<body"))
    return "text/html";
  if (ends_with(path, ".html") || ends_with(path, ".htm")) return "text/html";
  if (ends_with(path, ".js") || ends_with(path, ".mjs")) return "text/javascript";
  if (ends_with(path, ".css")) return "text/css";
  if (ends_with(path, ".json")) return "application/json";
  if (ends_with(path, ".txt")) return "text/plain";
  if (ends_with(path, ".svg")) return "image/svg+xml";
  if (ends_with(path, ".png")) return "image/png";
  if (ends_with(path, ".ttf")) return "font/ttf";
  return "text/html";
}

std::string policy_with_hashes(std::string_view csp, const std::vector<std::string>& hashes) {
  std::string out;
  size_t start = 0;
  bool seen = false;
  while (start <= csp.size()) {
    size_t end = csp.find(';', start);
    if (end == std::string_view::npos) end = csp.size();
    std::string_view d = csp.substr(start, end - start);
    while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    if (!d.empty()) {
      std::string directive(d);
      // The length test keeps longer names such as script-src-elem from matching; those pass
      // through unchanged.
      if (starts_with(d, "script-src") && (d.size() == 10 || d[10] == ' ')) {
        seen = true;
        if (directive.find("'self'") == std::string::npos) directive += " 'self'";
        for (auto& h : hashes) directive += " " + h;
      }
      if (!out.empty()) out += "; ";
      out += directive;
    }
    start = end + 1;
  }
  // A policy without script-src, the empty one included, gets the directive added, since the
  // hashes would otherwise appear nowhere.
  if (!seen) {
    if (!out.empty()) out += "; ";
    out += "script-src 'self'";
    for (auto& h : hashes) out += " " + h;
  }
  return out;
}

AssetResponse resolve_asset(const AssetSource& source, std::string_view url,
                            std::string_view origin, std::string_view csp) {
  // 1. Query and fragment take no part.
  url = url.substr(0, url.find_first_of("?#"));
  // 2. The path after the origin.
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    size_t slash = url.find('/', scheme + 3);
    url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
  }
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::string path = percent_decode(url);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);

  // 3. The key, then as a page, then as a folder's page, then the editor page.
  std::string key = "/" + path;
  // The key that answered can differ from the requested path: "/about" may be served from
  // "/about.html". The policy header below depends on this key, so such a page still gets it.
  std::string served;
  std::optional<std::string> bytes;
  for (const std::string& k :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if ((bytes = source.get(k))) {
      served = k;
      break;
    }
  }

  AssetResponse r;
  // Reached only when "/index.html" fails too; any other unknown path gets that page with status
  // 200.
  if (!bytes) {
    r.status = 500;
    r.content_type = "text/plain";
    r.body = "asset not found: " + path;
    return r;
  }
  r.content_type = content_type_for(path, *bytes);
  r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  if (ends_with(served, ".html"))
    r.headers.emplace_back("Content-Security-Policy",
                           policy_with_hashes(csp, source.script_hashes(served)));
  r.body = std::move(*bytes);
  return r;
}

}  // namespace orvel_shell

/*
 * Packs small files with Brotli into a table in memory and reads them back through EmbeddedAssets
 * and resolve_asset. Fixture owns the bytes while its table holds bare pointers to them, so a
 * Fixture has to stay alive, and in place, as long as its assets are read. The Policy tests need
 * no table: they check how script hashes enter a policy and how a content type is chosen.
 */
#include "orvel_shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace orvel_shell;

namespace {

std::string pack(const std::string& in) {
  // The size goes in as the room in the buffer and comes back as the bytes written, hence the
  // resize below.
  size_t size = BrotliEncoderMaxCompressedSize(in.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const uint8_t*>(in.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A table built the way the generator builds one.
struct Fixture {
  // The entries point into these two, and the table into the other members, so a copied Fixture
  // would still refer to the one it was copied from.
  std::vector<std::string> keys, packed;
  std::vector<PackedAsset> entries;
  std::vector<uint32_t> slots;
  uint32_t seed_store = 0;
  std::vector<const char*> hashes{"'sha256-AAA='", "'sha256-BBB='"};
  PackedAssetTable table{};

  using Files = std::map<std::string, std::string>;
  explicit Fixture(Files files, std::set<std::string> damaged = {}) {
    for (auto& [k, v] : files) {
      keys.push_back(k);
      std::string p = pack(v);
      // Half a Brotli stream cannot be decoded to its end: the key is found but its content is
      // not.
      if (damaged.count(k)) p = p.substr(0, p.size() / 2);
      packed.push_back(p);
    }
    // Runs only after both vectors have stopped growing. A reallocation would move the strings,
    // and a short string's characters lie inside the string object itself.
    for (size_t i = 0; i < keys.size(); ++i)
      entries.push_back({keys[i].c_str(), reinterpret_cast<const unsigned char*>(packed[i].data()),
                         packed[i].size(), files[keys[i]].size()});
    // A power of two, so that n - 1 works as a bit mask, and at least twice the number of keys, so
    // that a seed without collisions is soon found: six keys give 16 slots.
    size_t n = 1;
    while (n < keys.size() * 2) n <<= 1;
    for (uint32_t seed = 0;; ++seed) {
      // Each seed starts from empty slots, since the leftovers of a failed one would look like
      // collisions.
      slots.assign(n, 0);
      bool ok = true;
      for (size_t i = 0; i < keys.size() && ok; ++i) {
        auto& s = slots[asset_hash(keys[i], seed) & (n - 1)];
        // Zero marks a free slot, so a slot holds the entry's index plus one: entry 0 is stored as
        // 1.
        ok = s == 0;
        s = static_cast<uint32_t>(i + 1);
      }
      if (ok) {
        seed_store = seed;  // one bucket, so one seed for every key
        table = {entries.data(), entries.size(), slots.data(), n, &seed_store, 1,
                 hashes.data(),  hashes.size()};
        break;
      }
    }
  }
};

// script-src stands between two other directives, so a hash that strayed into a neighbour would
// show.
const char* kCsp = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

std::string header(const AssetResponse& r, const std::string& name) {
  for (auto& [k, v] : r.headers)
    if (k == name) return v;
  // A missing header reads as empty, which the policy column below relies on.
  return "";
}

}  // namespace

TEST(AssetResolver, RequestsResolveInTheDocumentedOrder) {
  Fixture f({{"/index.html", "<!DOCTYPE html><html>editor</html>"},
             {"/main.js", "console.log(1)"},
             {"/shell/titlebar.js", "titlebar"},
             {"/help.html", "<p>help"},
             {"/guide/index.html", "<html>guide"},
             {"/my file.txt", "spaced"}});
  EmbeddedAssets assets(f.table);
  // Each file has its own body, so the body tells which entry answered. "/help" is served by
  // /help.html, "/guide/" by /guide/index.html, and a path with no entry by /index.html, with type
  // text/html even where the path ends in .js.
  struct Case {
    const char* url;
    const char* body;
    const char* type;
    bool policy;
  } cases[] = {
      {"ruvivudod://localhost/main.js?x=1#frag", "console.log(1)", "text/javascript", false},
      {"ruvivudod://localhost/main.js#only", "console.log(1)", "text/javascript", false},
      {"shell/titlebar.js", "titlebar", "text/javascript", false},
      {"/shell/titlebar.js", "titlebar", "text/javascript", false},
      {"ruvivudod://localhost/help", "<p>help", "text/html", true},
      {"ruvivudod://localhost/guide/", "<html>guide", "text/html", true},
      {"ruvivudod://localhost/my%20file.txt", "spaced", "text/plain", false},
      {"ruvivudod://localhost/nothing/here.js", "<!DOCTYPE html><html>editor</html>", "text/html",
       true},
      {"ruvivudod://localhost", "<!DOCTYPE html><html>editor</html>", "text/html", true},
      {"ruvivudod://localhost/", "<!DOCTYPE html><html>editor</html>", "text/html", true},
  };
  for (auto& c : cases) {
    AssetResponse r = resolve_asset(assets, c.url, "ruvivudod://localhost", kCsp);
    EXPECT_EQ(r.status, 200) << c.url;
    EXPECT_EQ(r.body, c.body) << c.url;
    EXPECT_EQ(r.content_type, c.type) << c.url;
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "ruvivudod://localhost") << c.url;
    EXPECT_EQ(!header(r, "Content-Security-Policy").empty(), c.policy) << c.url;
  }
}

TEST(AssetResolver, DamagedEntryCountsAsMissingAndMissingEditorPageIs500) {
  Fixture f({{"/index.html", "<html>editor"}, {"/a.js", "good"}}, std::set<std::string>{"/a.js"});
  EmbeddedAssets assets(f.table);
  EXPECT_FALSE(assets.get("/a.js"));
  // The damaged script falls back to the editor's page like a path that was never packed.
  auto r = resolve_asset(assets, "/a.js", "o", kCsp);
  EXPECT_EQ(r.body, "<html>editor");

  Fixture broken(Fixture::Files{{"/index.html", "<html>editor"}},
                 std::set<std::string>{"/index.html"});
  EmbeddedAssets none(broken.table);
  // With the editor's page damaged too there is nothing left to fall back on. The error names the
  // path decoded and without its leading slash.
  auto r2 = resolve_asset(none, "ruvivudod://localhost/a%20b", "o", kCsp);
  EXPECT_EQ(r2.status, 500);
  EXPECT_EQ(r2.content_type, "text/plain");
  EXPECT_EQ(r2.body, "asset not found: a b");
}

TEST(AssetResolver, InvalidUtf8InPathBecomesReplacementCharacter) {
  Fixture f(Fixture::Files{{"/index.html", "<html>"}});
  EmbeddedAssets assets(f.table);
  auto r = resolve_asset(assets, "/x%FFy", "o", kCsp);
  EXPECT_EQ(r.body, "<html>");
  // This table has no /index.html, so the decoded path can be seen in the error text. The byte FF
  // never occurs in UTF-8 and comes out as EF BF BD, which is U+FFFD.
  Fixture missing(Fixture::Files{{"/x.js", "1"}});
  EmbeddedAssets m(missing.table);
  EXPECT_EQ(resolve_asset(m, "/x%FFy", "o", kCsp).body, "asset not found: x\xef\xbf\xbdy");
}

TEST(Policy, ScriptHashesJoinScriptSrcAndNothingElse) {
  std::string p = policy_with_hashes(kCsp, {"'sha256-A='", "'sha256-B='"});
  EXPECT_EQ(p,
            "default-src 'self'; script-src 'self' 'sha256-A=' 'sha256-B='; style-src 'self' "
            "'unsafe-inline'");
  // 'self' is added where script-src lacks it; the policy above already has it and gets no second
  // one.
  EXPECT_EQ(policy_with_hashes("script-src 'none'", {"'h'"}), "script-src 'none' 'self' 'h'");
}

TEST(Policy, ContentTypeFromSignatureBeforeExtension) {
  EXPECT_EQ(content_type_for("a.js", "\x89PNG\r\n\x1a\nrest"), "image/png");
  // The length is given because the signature holds zero bytes, and a plain literal would end at
  // the first.
  EXPECT_EQ(content_type_for("font.bin", std::string("\x00\x01\x00\x00xx", 6)), "font/ttf");
  EXPECT_EQ(content_type_for("data.json", "{}"), "application/json");
  EXPECT_EQ(content_type_for("x.css", "body{}"), "text/css");
  EXPECT_EQ(content_type_for("noext", "plain"), "text/html");
}

// Dictionary downloads against a loopback HTTPS server whose throwaway
// certificate is trusted only through the configuration's test field: a good
// pack installs and checks words; packs and indexes that lie, are too large,
// escape their folder or come over plain http are refused with a sentence
// and leave the store as it was.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "craft.hpp"
#include "spelling/commands.h"
#include "spelling/pack.h"

namespace fs = std::filesystem;
using namespace ruvivudod::spelling;

namespace {

// mkdtemp makes the folder, and everything in it goes with the object. Fixture declares one first,
// so it is destroyed last, after the server has stopped.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/spell-download-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// A self-signed certificate for 127.0.0.1 and its key, made for one run.
struct Throwaway {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  Throwaway() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, the one that may carry extensions
    // such as the alternative name added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Both offsets are seconds from now. Starting a minute in the past keeps the certificate from
    // being "not yet valid" at the first handshake.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate its own authority:
    // trusting this one file is enough to verify the server.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // An address in an https URL is matched against an IP entry in the alternative names, so the
    // common name alone is not relied on.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers all the fields set above; a later change
    // would break it.
    X509_sign(cert, key, EVP_sha256());
  }
  ~Throwaway() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  // Writes the certificate without its key. Fixture points the configuration's trust at this file.
  void write_pem(const fs::path& p) const {
    FILE* f = fopen(p.c_str(), "w");
    PEM_write_X509(f, cert);
    fclose(f);
  }
};

// One canned reply. An empty location sends no Location header.
struct Route {
  int status = 200;
  std::string body;
  std::string location;  // a redirect's target
};

// Answers GETs over TLS on 127.0.0.1 from a table of routes, one connection
// at a time, until it goes.
class Server {
 public:
  explicit Server(const Throwaway& id) {
    // A client that stops reading must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, id.cert);
    SSL_CTX_use_PrivateKey(ctx_, id.key);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, so the kernel picks a free one; getsockname reads it
    // back for url(). No fixed port has to be free on the machine.
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 8);
    // Started at the end of the constructor's body: the socket and the TLS context are ready, and
    // mutex_ and the maps are already constructed although they are declared after thread_.
    thread_ = std::thread([this] { serve(); });
  }
  // The join must come before the close and the free, since the serving thread uses both the
  // socket and the context until its loop sees stop_.
  ~Server() {
    stop_ = true;
    thread_.join();
    close(fd_);
    SSL_CTX_free(ctx_);
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  // May be called while the server runs, and replaces an earlier route for the same path. Tests
  // need this because an index can only be written once the port, and so url(), is known.
  void route(const std::string& path, Route r) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(r);
  }
  // Counts requests read after a completed handshake, including those answered with 404. A path
  // that was not asked for gives 0, as the map creates its entry on lookup.
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms timeout bounds how long an idle server takes to notice stop_; waiting in accept
      // alone would leave the destructor's join hanging.
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      answer(c);
      close(c);
    }
  }
  void answer(int c) {
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, c);
    if (SSL_accept(ssl) == 1) {
      std::string request;
      char buf[4096];
      // A GET has no body, so the blank line ends the request. It may arrive over several reads,
      // hence the search over all that was gathered.
      while (request.find("\r\n\r\n") == std::string::npos) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      const auto sp = request.find(' ');
      // For "GET /p.zip HTTP/1.1" sp is 3 and the next space is at 10, so 6 characters from
      // position 4 give "/p.zip". If nothing was read, sp + 1 wraps to 0 and the path is empty,
      // which counts towards no real route.
      const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
      Route r{404, "no such thing", ""};
      {
        // The route is copied under the lock and sent after it is released, so a slow client does
        // not block route() or hits().
        std::lock_guard lock(mutex_);
        ++hits_[path];
        if (routes_.count(path)) r = routes_[path];
      }
      // The stated length is the body's true size, which lets the client report a total while it
      // downloads.
      std::string head = "HTTP/1.1 " + std::to_string(r.status) +
                         " X\r\nContent-Length: " + std::to_string(r.body.size()) +
                         "\r\nConnection: close\r\n";
      if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
      head += "\r\n";
      std::string all = head + r.body;
      std::size_t at = 0;
      while (at < all.size()) {
        // SSL_write takes an int and may write less than asked, so the reply goes out in pieces of
        // at most 65,536 bytes and `at` moves on by what was really written.
        int n = SSL_write(ssl, all.data() + at,
                          static_cast<int>(std::min<std::size_t>(all.size() - at, 1 << 16)));
        if (n <= 0) break;  // the client stopped reading
        at += static_cast<std::size_t>(n);
      }
      // Sends TLS's closing notice, by which a client can tell a finished reply from a cut
      // connection.
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    // OpenSSL keeps its error queue per thread. Errors left by a refused handshake would otherwise
    // still be there for the next connection.
    ERR_clear_error();
  }

  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  // Set by the destroying thread and read by the serving one without the mutex, so it has to be
  // atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> hits_;
};

std::string pack(const std::vector<craft::Entry>& entries) { return craft::build(entries).bytes; }

// The made-up word "zorblat" shows that a check was answered from this pack and not from some
// other English dictionary.
std::string good_pack(const std::string& code) {
  return pack({{code + ".aff", "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n"},
               {code + ".dic", "3\nhello\nworld\nzorblat\n"},
               {"LICENSE", "Free to use.\n"}});
}

// Joins the entries as they stand, without looking at them, so a test can put in things that are
// no entry at all, such as a bare 7.
std::string index_of(const std::vector<std::string>& entries) {
  std::string out = "{\"dictionaries\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  return out + "]}";
}

// Nothing is escaped: the arguments must hold no quotes or backslashes, or the index stops being
// valid JSON.
std::string entry(const std::string& code, const std::string& url, const std::string& digest,
                  bool gpl = false) {
  return "{\"code\": \"" + code + "\", \"url\": \"" + url + "\", \"sha256\": \"" + digest +
         "\", \"licence\": \"MPL-2.0\", \"gpl\": " + (gpl ? "true" : "false") + "}";
}

// A store, a trusted server and a configuration that downloads from it.
struct Fixture {
  // The order of these members matters: the server is built from the certificate, and on the way
  // out it stops before the certificate and the folder go.
  TempDir dir;
  Throwaway id;
  Server server{id};
  Config config;
  Fixture() {
    id.write_pem(dir.path / "trust.pem");
    // This folder is never created, so a dictionary that a test finds can only have come from the
    // download.
    config.system_folders = {dir.path / "system"};
    config.store = dir.path / "state" / "spelling";
    config.index = server.url("/index.json");
    config.trust = dir.path / "trust.pem";
  }
  fs::path dictionaries() const { return *config.store / "dictionaries"; }
  // Nothing of a refused pack is left in the store, not even a temporary folder.
  bool store_empty() const {
    std::error_code ec;
    return !fs::exists(dictionaries(), ec) || fs::is_empty(dictionaries(), ec);
  }
};

}  // namespace

TEST(SpellingDownload, AGoodPackInstallsChecksWordsAndIsRemoved) {
  Fixture f;
  const std::string bytes = good_pack("xx_PK");
  f.server.route("/xx_PK.zip", {200, bytes, ""});
  f.server.route(
      "/index.json",
      {200, index_of({entry("xx_PK", f.server.url("/xx_PK.zip"), sha256_hex(bytes))}), ""});
  Shared s(f.config);

  auto before = spell_languages(s, true);
  ASSERT_TRUE(before) << before.error();
  EXPECT_TRUE(before->online);
  auto offered = std::find_if(before->languages.begin(), before->languages.end(),
                              [](const Language& l) { return l.code == "xx_PK"; });
  ASSERT_NE(offered, before->languages.end());
  EXPECT_TRUE(offered->downloadable);
  EXPECT_FALSE(offered->installed);
  EXPECT_EQ(offered->licence, "MPL-2.0");

  // The progress callback must not go backwards and must end at the pack's full size. If it were
  // never called, both values would stay 0 and the comparisons below would fail.
  std::uint64_t last = 0, total = 0;
  auto got = spell_download(s, "xx_PK", [&](std::uint64_t r, std::uint64_t t) {
    EXPECT_GE(r, last);
    last = r, total = t;
  });
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(last, bytes.size());
  EXPECT_EQ(total, bytes.size());
  EXPECT_TRUE(fs::is_regular_file(f.dictionaries() / "xx_PK" / "xx_PK.dic"));

  auto words = spell_check_words(s, "xx_PK", {"hello", "zorblat", "helo"});
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(words.value(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(spell_licence(s, "xx_PK").value().value_or(""), "Free to use.\n");
  auto after = spell_languages(s, false);
  ASSERT_TRUE(after);
  EXPECT_EQ(std::count_if(after->languages.begin(), after->languages.end(),
                          [](const Language& l) { return l.code == "xx_PK" && l.installed; }),
            1);
  // Installed: asking again fetches nothing.
  EXPECT_TRUE(spell_download(s, "xx_PK"));
  EXPECT_EQ(f.server.hits("/xx_PK.zip"), 1);

  ASSERT_TRUE(spell_remove(s, "xx_PK"));
  EXPECT_TRUE(f.store_empty());
  // The dictionary was in use a moment ago, so this also shows that a loaded copy does not outlive
  // the removal.
  EXPECT_FALSE(spell_check_words(s, "xx_PK", {"hello"}));
}

TEST(SpellingDownload, PacksThatLieOrEscapeAreRefusedAndLeaveTheStoreAsItWas) {
  std::uint32_t zeros_crc = 0;
  // 70 MiB of zeros deflate to a small fraction of the 20 MiB download limit, so this pack gets
  // through the download and is stopped only while it unpacks.
  const std::string zeros = craft::deflate_zeros(70u << 20, zeros_crc);
  const std::string aff = "SET UTF-8\n", dic = "1\nhello\n";
  struct Case {
    const char* what;
    std::string bytes;
    bool wrong_digest;
    const char* sentence;
  };
  const std::vector<Case> cases = {
      {"a digest that does not match", good_pack("xx_PK"), true,
       "The xx_PK dictionary pack was refused: its contents do not match the dictionary index."},
      {"a pack larger than 20 MiB", std::string((20u << 20) + 1, 'x'), false,
       "The xx_PK dictionary could not be downloaded: the service's reply is larger than 20 MiB, "
       "so it was refused."},
      {"an entry that says 1 KB and inflates to 70 MiB",
       pack({{"xx_PK.aff", aff}, {"xx_PK.dic", zeros, 8, 1000, zeros_crc}}), false,
       "The xx_PK dictionary pack was refused: the entry xx_PK.dic unpacks to more than 64 MB."},
      {"an entry whose name leaves the folder",
       pack({{"xx_PK.aff", aff}, {"xx_PK.dic", dic}, {"../../escaped.txt", "x"}}), false,
       "The xx_PK dictionary pack was refused: it is not a readable archive ("},
      {"a pack without its word list", pack({{"xx_PK.aff", aff}, {"other.dic", dic}}), false,
       "The xx_PK dictionary pack was refused: it holds no xx_PK.dic."},
      {"bytes that are no archive", std::string(4000, 'z'), false,
       "The xx_PK dictionary pack was refused: it is not a readable archive ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.server.route("/p.zip", {200, c.bytes, ""});
    // 64 letters a have the shape of a SHA-256 digest, so the index entry is accepted and the
    // refusal comes from the comparison. The other cases carry their true digest and must fail on
    // the pack itself.
    const std::string digest = c.wrong_digest ? std::string(64, 'a') : sha256_hex(c.bytes);
    f.server.route("/index.json",
                   {200, index_of({entry("xx_PK", f.server.url("/p.zip"), digest)}), ""});
    Shared s(f.config);
    auto got = spell_download(s, "xx_PK");
    ASSERT_FALSE(got);
    // Only the start is compared: sentences that end in "(" here go on with a reason in brackets,
    // which is not pinned down.
    EXPECT_EQ(got.error().substr(0, std::string(c.sentence).size()), c.sentence) << got.error();
    EXPECT_EQ(got.error().back(), '.');
    EXPECT_TRUE(f.store_empty());
    EXPECT_FALSE(fs::exists(f.dir.path / "state" / "escaped.txt"));
    EXPECT_FALSE(fs::exists(f.dir.path / "escaped.txt"));
  }
}

TEST(SpellingDownload, OnlyVerifiedHttpsIsUsed) {
  Fixture f;
  const std::string bytes = good_pack("xx_PK");
  f.server.route("/xx_PK.zip", {200, bytes, ""});
  // The entry for this path has an https address and so stays in the index; it is the step to http
  // that has to be refused.
  f.server.route("/away.zip", {302, "", "http://127.0.0.1:9/xx_PK.zip"});
  f.server.route("/index.json",
                 {200,
                  index_of({entry("xx_PK", f.server.url("/xx_PK.zip"), sha256_hex(bytes)),
                            entry("yy_PK", "http://127.0.0.1:9/yy.zip", sha256_hex(bytes)),
                            entry("zz_PK", f.server.url("/away.zip"), sha256_hex(bytes))}),
                  ""});

  {
    // A plain http index is never fetched.
    Config plain = f.config;
    plain.index = "http://127.0.0.1:9/index.json";
    Shared s(plain);
    auto got = spell_download(s, "xx_PK");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(),
              "The dictionary index is not at a secure (https) address, so it was not used.");
    // Unlike a download, the listing still succeeds with an unusable index: it reports itself
    // offline and carries the same reason as a message.
    auto cat = spell_languages(s, true);
    ASSERT_TRUE(cat);
    EXPECT_FALSE(cat->online);
    EXPECT_EQ(cat->message,
              "The list of dictionaries to download could not be fetched: the dictionary index is "
              "not at a secure (https) address, so it was not used.");
  }
  {
    // Without the test's trust the throwaway certificate is refused.
    Config untrusted = f.config;
    untrusted.trust.reset();
    Shared s(untrusted);
    auto got = spell_download(s, "xx_PK");
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().starts_with(
        "The dictionary index could not be downloaded: the service could not be reached: "))
        << got.error();
    // The server counts after the handshake, so 0 means the client broke off before it sent any
    // request.
    EXPECT_EQ(f.server.hits("/index.json"), 0);
  }
  Shared s(f.config);
  // An http pack is left out of the index; a redirect to http is not followed.
  auto plain_pack = spell_download(s, "yy_PK");
  ASSERT_FALSE(plain_pack);
  // The http entry was dropped when the index was read, so the answer is the same as for a code
  // the index never had.
  EXPECT_EQ(plain_pack.error(),
            "The dictionary index has no yy_PK dictionary; install the system's hunspell-yy "
            "package.");
  auto redirected = spell_download(s, "zz_PK");
  ASSERT_FALSE(redirected);
  EXPECT_TRUE(redirected.error().starts_with(
      "The zz_PK dictionary could not be downloaded: the service could not be reached: "))
      << redirected.error();
  EXPECT_TRUE(f.store_empty());
}

TEST(SpellingDownload, GplPacksNeedTheSwitch) {
  Fixture f;
  const std::string bytes = good_pack("xx_PK");
  f.server.route("/xx_PK.zip", {200, bytes, ""});
  // Address and digest are right, so the GPL mark is all that can stop this pack.
  f.server.route(
      "/index.json",
      {200, index_of({entry("xx_PK", f.server.url("/xx_PK.zip"), sha256_hex(bytes), true)}), ""});
  {
    Shared s(f.config);
    auto cat = spell_languages(s, true);
    ASSERT_TRUE(cat);
    EXPECT_TRUE(std::none_of(cat->languages.begin(), cat->languages.end(),
                             [](const Language& l) { return l.code == "xx_PK"; }));
    auto got = spell_download(s, "xx_PK");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(),
              "The xx_PK dictionary is under the GPL, which this build installs only when "
              "ORVEL_SPELL_GPL=1 is set.");
    // The refusal rests on the index alone; the pack is not fetched first.
    EXPECT_EQ(f.server.hits("/xx_PK.zip"), 0);
  }
  // The first state was built from a configuration without the switch, so the change needs a copy
  // and a new state.
  Config with = f.config;
  with.gpl = true;
  Shared s(with);
  EXPECT_TRUE(spell_download(s, "xx_PK"));
}

TEST(SpellingDownload, IndexesThatAreNotListsAreRefused) {
  // Given in capitals and expected back in small letters, so that it can be compared with a
  // computed digest.
  const std::string digest(64, 'A');
  struct Case {
    std::string text;
    const char* error;  // nullptr: read, with `kept` entries
    std::size_t kept;
  };
  // In the last case one of six entries is kept: the second "fr" is a duplicate, "../fr" is no
  // code, the digest of "de" is too short, 7 is no object and "it" lacks an address and a digest.
  // Bad entries are dropped without refusing the index. The 100 brackets are balanced, so depth is
  // their only fault.
  const std::vector<Case> cases = {
      {"[]", "The dictionary index has no list of dictionaries.", 0},
      {"{\"dictionaries\": 3}", "The dictionary index has no list of dictionaries.", 0},
      {"{\"dictionaries\": [", "The dictionary index is not valid JSON.", 0},
      {std::string(100, '[') + std::string(100, ']'),
       "The dictionary index is nested more than 8 levels deep.", 0},
      {index_of({entry("fr", "https://x.example/fr.zip", digest),
                 entry("fr", "https://x.example/fr2.zip", digest),
                 entry("../fr", "https://x.example/fr.zip", digest),
                 entry("de", "https://x.example/de.zip", "abc"), "7", "{\"code\": \"it\"}"}),
       nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto got = parse_index(c.text);
    if (c.error) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got) << got.error();
      ASSERT_EQ(got->entries.size(), c.kept);
      // Of two entries with the same code, the first one wins.
      EXPECT_EQ(got->entries[0].url, "https://x.example/fr.zip");
      EXPECT_EQ(got->entries[0].sha256, std::string(64, 'a'));
    }
  }
}

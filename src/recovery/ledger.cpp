/*
 * Records keyed digests of recovery copies on disk and later checks a copy's bytes against them.
 * Writing goes through record, which makes the key on first use, and reading through vouches,
 * which needs the key and the copy's record to be there already. No state is kept in memory
 * besides the data folder, so several Ledger objects and processes on one folder work from the
 * same files. Both the key and the records are read through one gate that turns away files with
 * the wrong owner, mode or size.
 */
#include "recovery/ledger.hpp"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "orvel_base/atomic.h"
#include "orvel_base/files.h"
#include "orvel_base/unique_fd.h"
#include "orvel_base/utf8.h"
#include "recovery/held.hpp"

namespace ruvivudod::recovery {

namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kMostEntry = 64 * 1024;

// The high half of each byte comes first: 0xaf gives digits 10 and 15, "af". A 32-byte digest
// becomes 64 characters.
std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// HMAC-SHA256 of the copy's path, a NUL and its bytes, in hexadecimal; empty
// when the library fails.
std::string digest(const std::string& key, const fs::path& copy, std::string_view bytes) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (!mac) return "";
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  char sha256[] = "SHA256";
  // The parameter takes a non-const char pointer, hence the local array; length 0 makes the
  // library measure the string itself.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha256, 0),
                         OSSL_PARAM_construct_end()};
  unsigned char out[EVP_MAX_MD_SIZE];
  std::size_t n = 0;
  const std::string& path = copy.native();
  // A path cannot contain a NUL, so this byte fixes where the path ends. Without it, path "a" with
  // bytes "bc" and path "ab" with bytes "c" would give the same digest.
  const unsigned char nul = 0;
  // The chain stops at the first step that fails, including a context that could not be made. Both
  // frees below run either way, as the library accepts a null context there.
  const bool done =
      ctx &&
      EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) &&
      EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(path.data()), path.size()) &&
      EVP_MAC_update(ctx, &nul, 1) &&
      EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
      EVP_MAC_final(ctx, out, &n, sizeof out);
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  return done ? hex(out, n) : "";
}

// A small file of ours (regular, our owner, no one else may write it), read
// whole; none otherwise.
std::optional<std::string> read_ours(const fs::path& path, std::size_t most) {
  auto opened = orvel_base::open_regular(path, false);
  // Any permission for group or others is refused, reading included: 0600 & 077 is 0, while 0640
  // leaves 040.
  if (!opened || opened->owner != ::geteuid() || (opened->mode & 077) != 0 || opened->size > most)
    return std::nullopt;
  auto bytes = orvel_base::read_up_to(opened->fd.get(), most);
  // The size is checked again on the bytes read, because a file can grow after it was opened.
  if (!bytes || bytes->size() > most) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<Json> read_entry(const fs::path& file) {
  auto text = read_ours(file, kMostEntry);
  if (!text) return std::nullopt;
  try {
    Json j = Json::parse(*text);
    // A missing key yields the null default, which fails the type test like a wrong type does. The
    // object test comes first because value() throws on anything else.
    if (!j.is_object() || !j.value("copy", Json()).is_string() ||
        !j.value("document", Json()).is_string() || !j.value("digests", Json()).is_array())
      return std::nullopt;
    return j;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

Ledger::Ledger(fs::path data_dir) : dir_(std::move(data_dir)) {}

fs::path Ledger::entry(const fs::path& copy) const {
  return folder() / "written" / (path_hash(copy) + ".json");
}

Result<std::string> Ledger::key(bool make) const {
  const fs::path file = folder() / "key";
  // A file of any other length is not taken as the key, so a cut-off one is not used.
  if (auto k = read_ours(file, kKeyBytes); k && k->size() == kKeyBytes) return *k;
  if (!make) return fail("no key");
  std::error_code ec;
  fs::create_directories(folder(), ec);
  if (ec) return fail("cannot make " + folder().string() + ": " + ec.message());
  ::chmod(folder().c_str(), 0700);
  unsigned char bytes[kKeyBytes];
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // until all 32 are there.
  for (std::size_t got = 0; got < kKeyBytes;) {
    const ssize_t n = ::getrandom(bytes + got, kKeyBytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      return fail("no random bytes for the recovery key: " + std::string(std::strerror(errno)));
    got += static_cast<std::size_t>(n);
  }
  const std::string made(reinterpret_cast<const char*>(bytes), kKeyBytes);
  OPENSSL_cleanse(bytes, sizeof bytes);
  // Written whole under a name of its own, then linked into place: link()
  // never replaces, so two processes that start at once agree on one key.
  const fs::path temp = folder() / ("key." + std::to_string(::getpid()) + ".part");
  if (auto w = orvel_base::write_private(temp, made); !w) return fail(w.error());
  const int linked = ::link(temp.c_str(), file.c_str());
  // unlink may change errno, so the result of link is kept before it.
  const int err = errno;
  ::unlink(temp.c_str());
  if (linked != 0 && err != EEXIST)
    return fail("cannot keep the recovery key in " + file.string() + ": " + std::strerror(err));
  // The key is read back from its final name, not returned from memory: after EEXIST the file
  // holds another process's key, and that one counts. An existing file that does not pass as a key
  // is left in place and reported.
  if (auto k = read_ours(file, kKeyBytes); k && k->size() == kKeyBytes) return *k;
  return fail(file.string() + " is not a recovery key this program made");
}

Status Ledger::record(const fs::path& copy, const std::string& document,
                      std::string_view bytes) const {
  auto k = key(true);
  if (!k) return fail(k.error());
  const std::string now = digest(*k, copy, bytes);
  if (now.empty()) return fail("cannot make the recovery copy's digest");
  // The new digest comes first, followed by at most one different older one. With B and A on
  // record, writing C leaves C and B; writing B again leaves B and A.
  Json digests = Json::array({now});
  if (auto old = read_entry(entry(copy)); old && old->at("copy") == copy.string())
    for (const Json& d : old->at("digests"))
      if (d.is_string() && d != now && digests.size() < 2) digests.push_back(d);
  std::error_code ec;
  fs::create_directories(entry(copy).parent_path(), ec);
  if (ec) return fail("cannot make " + entry(copy).parent_path().string() + ": " + ec.message());
  const Json j = {{"copy", orvel_base::utf8::lossy(copy.native())},
                  {"document", document},
                  {"digests", digests}};
  // Invalid UTF-8 in a string is replaced while dumping; the default handler would throw.
  return orvel_base::write_private(entry(copy),
                                   j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool Ledger::vouches(const fs::path& copy, std::string_view bytes) const {
  // Asking does not create a key. Without one there is nothing a record could be checked against.
  auto k = key(false);
  if (!k) return false;
  auto j = read_entry(entry(copy));
  if (!j || j->at("copy") != orvel_base::utf8::lossy(copy.native())) return false;
  const std::string want = digest(*k, copy, bytes);
  // An empty digest means the library failed. It has to stop here, since it would match an empty
  // string in the record.
  if (want.empty()) return false;
  for (const Json& d : j->at("digests")) {
    if (!d.is_string()) continue;
    const std::string& have = d.get_ref<const std::string&>();
    // The lengths must agree first, because CRYPTO_memcmp reads the given number of bytes from
    // both sides. It takes the same time wherever the two differ.
    if (have.size() == want.size() && CRYPTO_memcmp(have.data(), want.data(), want.size()) == 0)
      return true;
  }
  return false;
}

// A record that is already gone is no error. From then on vouches refuses the copy, even with
// unchanged bytes.
void Ledger::forget(const fs::path& copy) const { ::unlink(entry(copy).c_str()); }

std::vector<fs::path> Ledger::kept_for(const std::string& document) const {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder() / "written", ec), end; !ec && it != end;
       it.increment(ec)) {
    auto j = read_entry(it->path());
    if (!j || j->at("document") != document) continue;
    const fs::path copy = j->at("copy").get<std::string>();
    // Records of copies beside their document are passed over. Whether the copy still exists is
    // not checked, so the caller may get the path of a removed one.
    if (copy.parent_path() == copies()) out.push_back(copy);
  }
  return out;
}

}  // namespace ruvivudod::recovery

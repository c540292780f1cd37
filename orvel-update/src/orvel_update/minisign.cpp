/*
 * Reads minisign public keys and checks a file against a minisign signature with OpenSSL.
 * Verification splits the signature text into its four lines, decodes the two Base64 ones, and
 * checks their form and the key id before it hashes the file. The first signature is then checked
 * over the file's digest, and the second over the first signature and the trusted comment. Each
 * failure returns a sentence at once, and nothing is kept between calls.
 */
#include "orvel_update/minisign.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "orvel_base/base64.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"

namespace orvel_update::minisign {
namespace {

using orvel_base::fail;
using Bytes = std::vector<std::uint8_t>;

// Lets unique_ptr free the OpenSSL object on every return path, early failures included.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Strict Base64 (the standard alphabet, padded): nothing on any other text.
std::optional<Bytes> base64(const std::string& text) {
  auto bytes = orvel_base::base64::decode(orvel_base::trim(text));
  // Empty bytes count as a failure, so a blank line is refused in the same way as bad Base64.
  if (!bytes || bytes->empty()) return std::nullopt;
  return Bytes(bytes->begin(), bytes->end());
}

// Keeps blank lines, because callers go by line position, and drops one trailing carriage return,
// so CRLF files read alike. A final line break adds no line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// A signature file's text, given as itself or as its Base64 text.
std::string file_text(const std::string& given) {
  // The marker contains a blank and a colon, which the Base64 alphabet lacks, so plain text and
  // encoded text cannot be confused.
  if (given.find("untrusted comment:") != std::string::npos) return given;
  auto decoded = base64(given);
  if (!decoded) return given;
  return std::string(decoded->begin(), decoded->end());
}

bool ed25519_ok(const PublicKey& key, const std::uint8_t* sig, const std::uint8_t* msg,
                std::size_t len) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // No digest is named, because Ed25519 does its own hashing and OpenSSL takes the message whole.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Reads exactly 64 bytes from sig, so callers must have checked the length first. Only 1 means a
  // match; 0 and negative values both count as failure.
  return EVP_DigestVerify(ctx.get(), sig, 64, msg, len) == 1;
}

// BLAKE2b-512 of the file, read in pieces.
orvel_base::Result<Bytes> blake2b_of(const std::filesystem::path& path) {
  orvel_base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return fail("The update could not be read: " + std::string(std::strerror(errno)));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1)
    return fail("The update could not be checked: no BLAKE2b in this OpenSSL.");
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(fd.get(), buf.data(), buf.size());
    // A read interrupted by a signal has lost nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("The update could not be read: " + std::string(std::strerror(errno)));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n));
  }
  Bytes digest(64);
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
  digest.resize(len);
  return digest;
}

}  // namespace

orvel_base::Result<PublicKey> read_public_key(const std::string& text) {
  std::string key_line(orvel_base::trim(text));
  if (key_line.find("untrusted comment:") == std::string::npos) {
    // The Base64 text of a whole key file, or the key line itself.
    if (auto decoded = base64(key_line); decoded && decoded->size() != 42) {
      // Decoded bytes without the marker are dropped and the text stays as given, to be refused by
      // the length check below.
      std::string file(decoded->begin(), decoded->end());
      if (file.find("untrusted comment:") != std::string::npos) key_line = file;
    }
  }
  if (key_line.find("untrusted comment:") != std::string::npos) {
    auto lines = lines_of(key_line);
    // The key is on the second line. With a single line this becomes empty, which base64 refuses.
    key_line = lines.size() >= 2 ? lines[1] : "";
  }
  auto bytes = base64(key_line);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. A key is marked "Ed"
  // even though the signatures accepted below must be marked "ED".
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return fail("The update key is not a minisign public key.");
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

orvel_base::Status verify_file(const PublicKey& key, const std::string& signature,
                               const std::filesystem::path& path) {
  auto lines = lines_of(file_text(signature));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
      lines[2].rfind("trusted comment: ", 0) != 0)
    return fail("The update's signature is not a minisign signature.");
  auto sig = base64(lines[1]);
  auto global = base64(lines[3]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature; the second
  // signature is the bare 64. The fixed offsets below rely on these lengths.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return fail("The update's signature is not a minisign signature.");
  if ((*sig)[0] != 'E' || (*sig)[1] != 'D')
    return fail("The update is signed in a form Ruze does not accept (not prehashed).");
  // Comparing the ids before hashing gives a clearer message for a wrong key, but proves nothing
  // by itself; the signature check does that.
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
    return fail("The update was signed with another key.");
  auto digest = blake2b_of(path);
  if (!digest) return fail(digest.error());
  if (!ed25519_ok(key, sig->data() + 10, digest->data(), digest->size()))
    return fail("The update's signature does not match its contents.");
  // 17 is the length of "trusted comment: ", whose presence was checked above.
  const std::string comment = lines[2].substr(17);
  // The second signature covers the 64 signature bytes without their 10-byte head, followed by the
  // comment without its prefix or line end.
  Bytes signed_comment(sig->begin() + 10, sig->end());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!ed25519_ok(key, global->data(), signed_comment.data(), signed_comment.size()))
    return fail("The update's trusted comment does not match its signature.");
  return orvel_base::ok();
}

}  // namespace orvel_update::minisign

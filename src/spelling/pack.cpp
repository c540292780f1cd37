#include "spelling/pack.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "archive.hpp"
#include "orvel_base/atomic.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"
#include "orvel_base/utf8.h"
#include "zip_read.hpp"

namespace ruvivudod::spelling {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// What one pack may unpack to. A large dictionary (Hungarian's .dic) is
// about 15 MiB; these leave room and stop a bomb.
const orvel_base::Limits& pack_limits() {
  static const orvel_base::Limits limits{{}, 64 * MiB, 64 * MiB, 128 * MiB, 256, 100, MiB};
  return limits;
}

constexpr std::size_t kDeepestPath = 8;
constexpr std::size_t kLongestName = 255;

// Why a path inside a pack cannot be written under the pack's folder, or
// empty. The archive check has already refused absolute names, "..",
// backslashes, NUL and invalid UTF-8; this is the writer's own check.
std::string path_refusal(std::string_view path) {
  if (path.empty() || path.front() == '/') return "its name is empty or absolute";
  std::size_t depth = 0, start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > kLongestName ||
        part.find('\\') != std::string_view::npos || part.find('\0') != std::string_view::npos)
      return "its name leads outside the dictionary's folder";
    if (++depth > kDeepestPath) return "its name is nested too deep";
    start = end + 1;
  }
  return {};
}

std::string refused(const std::string& code, const std::string& why) {
  return "The " + code + " dictionary pack was refused: " + why + ".";
}

// Writes one file under `root`, creating its folders; never follows a link
// (the folder is new and private, so none can be there, but a pack must not
// be able to make one matter).
Status write_file(const fs::path& root, const PackFile& f) {
  const fs::path target = root / fs::path(f.path);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return fail(ec.message());
  orvel_base::UniqueFd fd(
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return fail(std::strerror(errno));
  if (int err = orvel_base::write_all(fd.get(), f.bytes)) return fail(std::strerror(err));
  if (::fsync(fd.get()) != 0) return fail(std::strerror(errno));
  return orvel_base::ok();
}

void sync_folder(const fs::path& folder) {
  orvel_base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

Result<std::vector<PackFile>> unpack(std::string_view bytes, const std::string& code) {
  auto opened = orvel_container::open_archive_bytes(bytes);
  if (!opened)
    return fail(refused(code, "it is not a readable archive (" + opened.error().text + ")"));
  zip_t* zip = opened->archive.get();
  const auto& limits = pack_limits();
  if (auto why = orvel_container::check_package(zip, limits)) {
    // "The file unpacks to …." becomes "… refused: the file unpacks to …".
    std::string sentence = why->sentence();
    sentence[0] = orvel_base::ascii_lower(sentence[0]);
    sentence.pop_back();
    return fail(refused(code, sentence));
  }
  std::vector<PackFile> files;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < opened->names.size(); ++i) {
    const std::string& name = opened->names[i];
    if (name.ends_with('/')) continue;  // a folder: made when a file needs it
    if (auto why = path_refusal(name); !why.empty())
      return fail(refused(code, "the entry " + orvel_base::utf8::lossy(name) + " " + why));
    // "a/b" and "a/b/c" cannot both be written: one would be a file and a folder.
    for (auto cut = name.find('/'); cut != std::string::npos; cut = name.find('/', cut + 1))
      seen.insert(name.substr(0, cut) + "/");
    if (!seen.insert(name).second || seen.count(name + "/"))
      return fail(refused(code, "the entry " + name + " is both a file and a folder"));
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(zip, i, 0, &st);
    const std::uint64_t limit = limits.limit_for(name);
    auto read =
        orvel_container::read_capped(zip, i, limit, std::min<std::uint64_t>(st.size, limit));
    if (!read)
      return fail(refused(code, "the entry " + name + " cannot be read (" + read.error() + ")"));
    // Judged on the bytes actually inflated: the declared sizes may lie.
    const std::uint64_t got = read->size();
    if (got > limit)
      return fail(refused(
          code, "the entry " + name + " unpacks to more than " + orvel_base::size_text(limit)));
    if (orvel_base::ratio_exceeded(limits, st.comp_size, got))
      return fail(refused(code, "the entry " + name + " unpacks more than 100 to 1"));
    total += got;
    if (total > limits.total_limit)
      return fail(
          refused(code, "it unpacks to more than " + orvel_base::size_text(limits.total_limit)));
    files.push_back(PackFile{name, std::move(read).value()});
  }
  for (const char* ext : {".aff", ".dic"}) {
    const std::string want = code + ext;
    if (!std::any_of(files.begin(), files.end(), [&](const PackFile& f) { return f.path == want; }))
      return fail(refused(code, "it holds no " + want));
  }
  return files;
}

Status install_pack(std::string_view bytes, const std::string& sha256, const std::string& code,
                    const fs::path& dictionaries) {
  if (bytes.size() > kMostPackBytes)
    return fail(refused(code, "it is larger than " + orvel_base::size_text(kMostPackBytes)));
  // Nothing of the pack is read before its digest matches the index's.
  if (sha256_hex(bytes) != orvel_base::ascii_lower(sha256))
    return fail(refused(code, "its contents do not match the dictionary index"));
  auto files = unpack(bytes, code);
  if (!files) return fail(files.error());

  std::error_code ec;
  fs::create_directories(dictionaries, ec);
  if (ec) return fail("The " + code + " dictionary could not be installed: " + ec.message() + ".");
  // The store lists no folder whose name begins with a dot, so a pack that
  // is half written, or left by a process that was killed, is never used.
  std::string pattern = (dictionaries / ("." + code + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    return fail("The " + code + " dictionary could not be installed: " + std::strerror(errno) +
                ".");
  const fs::path fresh = pattern;
  for (const auto& f : *files) {
    auto written = write_file(fresh, f);
    if (!written) {
      fs::remove_all(fresh, ec);
      return fail("The " + code + " dictionary could not be installed: " + written.error() + ".");
    }
  }
  ::chmod(fresh.c_str(), 0755);
  sync_folder(fresh);

  const fs::path target = dictionaries / code;
  fs::path old;
  if (fs::exists(fs::symlink_status(target, ec))) {
    std::string aside = (dictionaries / ("." + code + "-old-XXXXXX")).string();
    if (!::mkdtemp(aside.data()) || ::rename(target.c_str(), aside.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      fs::remove_all(fresh, ec);
      if (!aside.ends_with("XXXXXX")) fs::remove_all(aside, ec);
      return fail("The " + code + " dictionary could not be installed: " + why + ".");
    }
    old = aside;
  }
  if (::rename(fresh.c_str(), target.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    if (!old.empty()) ::rename(old.c_str(), target.c_str());
    fs::remove_all(fresh, ec);
    return fail("The " + code + " dictionary could not be installed: " + why + ".");
  }
  sync_folder(dictionaries);
  if (!old.empty()) fs::remove_all(old, ec);
  return orvel_base::ok();
}

}  // namespace ruvivudod::spelling

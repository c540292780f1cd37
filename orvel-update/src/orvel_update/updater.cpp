/*
 * Asks the update service for a newer version, installs it over the program's file and starts the
 * program again. The check fills in the address, reads the JSON answer and returns an offer only
 * when its version is higher than the current one. Installing downloads that offer to a spool file
 * beside the target, verifies its signature, and only then replaces the target. Errors come back
 * as sentences meant for the user.
 */
#include "orvel_update/updater.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "orvel_base/atomic.h"
#include "orvel_base/json.h"
#include "orvel_base/own_env.h"
#include "orvel_base/unique_fd.h"
#include "orvel_https/client.h"
#include "orvel_update/minisign.h"

namespace orvel_update {
namespace {

namespace fs = std::filesystem;
using orvel_base::fail;

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty: a release
};

// At most 18 digits, so that std::stoull cannot overflow. A leading zero is refused: "0" and "10"
// pass, "01" does not.
bool numeric(const std::string& s) {
  return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos &&
         (s == "0" || s[0] != '0');
}

// "v1.2.3-beta.2+b7" becomes 1.2.3 with the identifiers "beta" and "2". Text of another shape
// gives nothing.
std::optional<Version> parse(std::string s) {
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.erase(0, 1);
  // The build part goes before the dash is looked for, because it may hold a dash itself:
  // "1.2.3+a-b" is a release.
  s = s.substr(0, s.find('+'));
  const std::size_t dash = s.find('-');
  const std::string core = s.substr(0, dash);
  Version v;
  std::size_t a = core.find('.'), b = a == std::string::npos ? a : core.find('.', a + 1);
  if (b == std::string::npos || core.find('.', b + 1) != std::string::npos) return std::nullopt;
  const std::string parts[3] = {core.substr(0, a), core.substr(a + 1, b - a - 1),
                                core.substr(b + 1)};
  for (const auto& p : parts)
    if (!numeric(p)) return std::nullopt;
  v.major = std::stoull(parts[0]);
  v.minor = std::stoull(parts[1]);
  v.patch = std::stoull(parts[2]);
  if (dash != std::string::npos) {
    std::string pre = s.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
    std::size_t at = 0;
    // The bound includes the end of the text, so a trailing dot, as in "beta.", yields an empty
    // last identifier and is refused.
    while (at <= pre.size()) {
      std::size_t end = pre.find('.', at);
      if (end == std::string::npos) end = pre.size();
      std::string id = pre.substr(at, end - at);
      if (id.empty()) return std::nullopt;
      v.pre.push_back(id);
      at = end + 1;
    }
  }
  return v;
}

// <0, 0, >0 as semantic versions order them.
int compare(const Version& a, const Version& b) {
  // Compared as numbers, so 1.10.0 comes after 1.9.0.
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
    if (x != y) return x < y ? -1 : 1;
  // With equal numbers a release ranks above its pre-releases: 1.2.0 is higher than 1.2.0-rc.1.
  if (a.pre.empty() || b.pre.empty())
    return a.pre.empty() == b.pre.empty() ? 0 : a.pre.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    // Two numeric identifiers compare by value, so beta.2 comes before beta.10. A numeric one
    // ranks below a textual one, and two textual ones compare byte by byte.
    const bool an = numeric(a.pre[i]), bn = numeric(b.pre[i]);
    if (an && bn) {
      auto x = std::stoull(a.pre[i]), y = std::stoull(b.pre[i]);
      if (x != y) return x < y ? -1 : 1;
    } else if (an != bn) {
      return an ? -1 : 1;
    } else if (a.pre[i] != b.pre[i]) {
      return a.pre[i] < b.pre[i] ? -1 : 1;
    }
  }
  // When all shared identifiers are equal, the longer list is higher: alpha comes before alpha.1.
  return a.pre.size() == b.pre.size() ? 0 : a.pre.size() < b.pre.size() ? -1 : 1;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a value that contains the placeholder cannot
  // make this loop forever.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// A key that is missing and one that holds something other than a string both give an empty
// string.
std::string text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string origin_of(const std::string& url) { return url.substr(0, url.find_first_of("/?#", 8)); }

// Copies the verified download into the replacement's temporary file.
orvel_base::Status copy_into(const fs::path& from, int to) {
  orvel_base::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return fail(std::string(std::strerror(errno)));
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(in.get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::string(std::strerror(errno)));
    if (n == 0) return orvel_base::ok();
    // write_all returns 0 on success and otherwise an errno value, which is turned into text here.
    if (int err = orvel_base::write_all(to, std::string_view(buf.data(), n)))
      return fail(std::string(std::strerror(err)));
  }
}

}  // namespace

std::string endpoint_for(const Config& c) {
  std::string url = c.endpoint;
  replace_all(url, "{{target}}", c.target);
  replace_all(url, "{{arch}}", c.arch);
  replace_all(url, "{{current_version}}", c.current_version);
  return url;
}

// False when either version cannot be parsed, so a malformed version in an answer does not count
// as an update.
bool is_newer(const std::string& candidate, const std::string& current) {
  auto a = parse(candidate), b = parse(current);
  return a && b && compare(*a, *b) > 0;
}

// There are three outcomes: an error, success with an empty optional when there is nothing newer,
// and success with an offer. Callers must test both layers.
orvel_base::Result<std::optional<Offer>> check(const Config& config) {
  orvel_https::Options o;
  o.timeout_seconds = kCheckSeconds;
  o.max_bytes = kMaxCheckBytes;
  const std::string url = endpoint_for(config);
  auto r = orvel_https::get(url, o);
  if (!r) return fail(r.error());
  if (r->status == 204) return std::optional<Offer>();
  if (r->status != 200)
    return fail("The update service answered with status " + std::to_string(r->status) + ".");
  auto reply = orvel_base::parse_json(r->body, 16, "the update service's answer");
  if (!reply) return fail(reply.error());
  if (!reply->is_object()) return fail("The update service's answer is not an offer.");
  Offer offer;
  offer.version = text(*reply, "version");
  offer.notes = text(*reply, "notes");
  offer.date = text(*reply, "pub_date");
  // Points into the reply, which therefore has to outlive it.
  const nlohmann::json* source = &*reply;
  // With a "platforms" object, the address and signature come from the entry for this computer, so
  // a target "linux" and arch "x86_64" look up "linux-x86_64". Version, notes and date are still
  // read from the top level. Without that object, everything is.
  if (auto p = reply->find("platforms"); p != reply->end() && p->is_object()) {
    auto mine = p->find(config.target + "-" + config.arch);
    if (mine == p->end() || !mine->is_object())
      return fail("The update service offers nothing for this kind of computer.");
    source = &*mine;
  }
  offer.url = text(*source, "url");
  offer.signature = text(*source, "signature");
  const std::string page = text(*reply, "downloads");
  // The page named by the service is used only if it is https; otherwise the page is /downloads on
  // the endpoint's own origin.
  offer.downloads = orvel_https::is_https(page) ? page : origin_of(url) + "/downloads";
  // Comes before the address and signature checks, so an answer about the current version is no
  // error even when those are missing.
  if (!is_newer(offer.version, config.current_version)) return std::optional<Offer>();
  if (!orvel_https::is_https(offer.url))
    return fail("The update service offered a download that is not a secure address.");
  if (offer.signature.empty()) return fail(kNotVerified);
  return std::optional<Offer>(std::move(offer));
}

orvel_base::Status install(const Offer& offer, const Config& config, const fs::path& target,
                           const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  // The key is read before anything is fetched, so an unusable one costs no download and leaves no
  // file.
  auto key = minisign::read_public_key(config.pubkey);
  if (!key) return fail(kNotVerified);
  if (offer.signature.empty()) return fail(kNotVerified);
  // For a target /opt/app and process id 42 this is /opt/.app.update-42.
  const fs::path spool = target.parent_path() / ("." + target.filename().string() + ".update-" +
                                                 std::to_string(::getpid()));
  // O_EXCL refuses a name that already exists and O_NOFOLLOW a symbolic link, so the download goes
  // into a file made by this call. Mode 0600 keeps other users out of it.
  orvel_base::UniqueFd fd(
      ::open(spool.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid())
    return fail("The update could not be downloaded beside " + target.string() + ": " +
                std::strerror(errno) + ". Nothing was changed.");
  // Removes the spool on every return from here on. It is declared after the open has succeeded,
  // so a file that was already there is not deleted. The error_code form keeps the destructor from
  // throwing.
  struct Spool {
    fs::path path;
    ~Spool() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } cleanup{spool};
  orvel_https::Options o;
  o.timeout_seconds = 30 * 60;
  o.max_bytes = kMaxDownloadBytes;
  auto got = orvel_https::download(offer.url, fd.get(), o, progress);
  if (!got) return fail(got.error() + " Nothing was changed.");
  // Flushing and a checked close bring late write errors to light before the file is verified and
  // copied.
  if (::fsync(fd.get()) != 0 || fd.close_checked() != 0)
    return fail("The update could not be written beside " + target.string() +
                ". Nothing was changed.");
  // The exact reason from minisign is dropped; the caller gets the same sentence for every kind of
  // mismatch.
  if (!minisign::verify_file(*key, offer.signature, spool)) return fail(kNotVerified);
  auto replaced = orvel_base::replace_atomically_like(
      target, target, [&](int out) { return copy_into(spool, out); });
  if (!replaced) return fail("The update could not be installed: " + replaced.error());
  return orvel_base::ok();
}

orvel_base::Status relaunch(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  std::string first = program.string();
  argv.push_back(first.data());
  // GLib wants pointers to writable text, and args is const, hence the copy. The pointers are
  // taken once the copy is complete, since a vector that still grew would move its strings.
  std::vector<std::string> rest = args;
  for (auto& a : rest) argv.push_back(a.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  // Kept in a variable so that the array handed to GLib lives until the call has returned.
  orvel_base::ChildEnvironment env;
  // Success means that the child was started, not that it goes on running. With the default flags
  // PATH is not searched, so the program has to be given as a path, and GLib reaps the child
  // itself.
  if (!g_spawn_async(nullptr, argv.data(), env.get(), G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                     &error)) {
    std::string why = error && error->message ? error->message : "it could not be started";
    // Frees the message, which is why it was copied into a string first.
    g_clear_error(&error);
    return fail("Ruze could not be started again: " + why);
  }
  return orvel_base::ok();
}

std::optional<fs::path> running_program() {
  // Inside an AppImage, /proc/self/exe points into the temporary mount, while APPIMAGE names the
  // image file itself. An empty value counts as unset.
  if (const char* appimage = std::getenv("APPIMAGE"); appimage && *appimage)
    return fs::path(appimage);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe;
}

}  // namespace orvel_update

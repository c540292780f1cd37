// Updates of the program itself: the check at the update service, the
// download beside the running program (its executable, or the AppImage it
// runs from), the minisign check, and the replacement. Nothing is replaced
// until the downloaded file is verified against the key the build carries.
//
// The service answers the check at the configured endpoint (its
// "{{target}}", "{{arch}}" and "{{current_version}}" filled in) with 204
// when there is nothing newer, else 200 and
//   {"version": "0.9.0", "notes": "...", "pub_date": "...",
//    "url": "https://.../ruvivudod", "signature": "<the .minisig file, or its Base64>"}
// or the same per platform under "platforms": {"linux-x86_64": {"url", "signature"}}.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"

namespace orvel_update {

inline constexpr const char* kNotVerified =
    "The update could not be verified, so nothing was changed.";
// The check's reply, and the download.
inline constexpr std::uint64_t kMaxCheckBytes = 64 * 1024;
inline constexpr std::uint64_t kMaxDownloadBytes = std::uint64_t{512} * 1024 * 1024;
inline constexpr long kCheckSeconds = 30;

struct Config {
  std::string endpoint;         // https, with the three placeholders
  std::string pubkey;           // as read_public_key takes it
  std::string current_version;  // "0.8.1"
  std::string target = "linux";
  std::string arch = "x86_64";
};

struct Offer {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;        // where the new program is downloaded from (https)
  std::string signature;  // its minisign signature
  std::string downloads;  // the service's downloads page, for "Open downloads"
};

// The endpoint with its placeholders filled in.
std::string endpoint_for(const Config& config);

// True when `candidate` is a higher semantic version than `current`
// (major.minor.patch with an optional pre-release, which ranks below the
// release itself; a leading "v" is allowed; build metadata is ignored).
// False when either does not parse.
bool is_newer(const std::string& candidate, const std::string& current);

// Asks the service. Nothing when it has nothing newer than the running
// version (a lower or equal version offered is nothing too). Fails with a
// sentence: the service unreachable or answering otherwise, a reply that is
// not an offer, a download address that is not https.
orvel_base::Result<std::optional<Offer>> check(const Config& config);

// Downloads the offer beside `target`, verifies it with the configured key
// and replaces `target` with it atomically, keeping its permission bits.
// `progress` (may be empty) hears the bytes so far and the announced length.
// A signature that does not verify fails with kNotVerified and leaves
// `target` untouched; so does every other failure, with its own sentence.
orvel_base::Status install(const Offer& offer, const Config& config,
                           const std::filesystem::path& target,
                           const std::function<void(std::uint64_t, std::uint64_t)>& progress = {});

// Starts `program` with `args` (the arguments after the program's own name)
// as a process of its own, not waited for; the caller then ends itself.
// Fails with a sentence when it cannot be started.
orvel_base::Status relaunch(const std::filesystem::path& program,
                            const std::vector<std::string>& args);

// What an update replaces: the AppImage named by APPIMAGE when it is set,
// else the running executable; nothing when neither can be read.
std::optional<std::filesystem::path> running_program();

}  // namespace orvel_update

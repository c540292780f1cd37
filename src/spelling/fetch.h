// Downloads for the dictionary index and its packs, through the program's
// HTTPS client (orvel-https: https only, redirects too, the peer's
// certificate and name verified, a cap on the body whatever the server
// declares, a time limit), with the progress and sentences of a download.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "orvel_base/result.h"

namespace ruvivudod::spelling {

struct FetchOptions {
  // What is fetched, for sentences: "the dictionary index", "the fr dictionary".
  std::string what;
  // The most bytes the body may have; a longer one is refused.
  std::uint64_t cap = 0;
  // The whole transfer's time limit.
  long timeout_seconds = 30;
  // Tests only: a certificate file trusted in place of the system's
  // authorities (a throwaway certificate of a loopback server). Nothing in
  // the program sets it.
  std::optional<std::filesystem::path> trust;
  // Called from the fetching thread as bytes arrive: received so far, and
  // the length the server declared (0 when it declared none).
  std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

// Whether `url` may be fetched at all: an https address with a host.
bool secure_url(const std::string& url);

// The body of a 200 answer to a GET of `url`. Blocks; safe from any thread.
// Fails with one sentence naming `what`.
orvel_base::Result<std::string> fetch_https(const std::string& url, const FetchOptions& options);

}  // namespace ruvivudod::spelling

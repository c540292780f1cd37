// Requests to the maker's services over HTTPS, with libcurl: the peer's
// certificate and host name are always verified, only https addresses are
// fetched (redirects included), every request has a time limit and every
// reply a size limit. Nothing here logs; an Authorization header given in
// the options never appears in an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "orvel_base/result.h"

namespace orvel_https {

struct Options {
  long timeout_seconds = 30;            // the whole request, connection included
  std::uint64_t max_bytes = 64 * 1024;  // a longer reply is refused, not cut
  std::string bearer;                   // sent as "Authorization: Bearer ..." when not empty
  // Test-only: the one certificate (PEM file) trusted in place of the
  // system's authorities. Empty in every ordinary run.
  std::string ca_file;
};

struct Response {
  long status = 0;
  std::string body;
};

// Test-only: every request from now on trusts only the certificate in this
// PEM file instead of the system's authorities (the program sets it only
// under its test switch). Options.ca_file, when given, still wins.
void trust_for_tests(const std::string& pem_file);

// True for an address the client fetches: "https://" followed by a host.
bool is_https(const std::string& url);

// GET, or POST of a JSON body. Fails with one sentence: an address that is
// not https, a connection, certificate or time-out failure (curl's own words
// after "the service could not be reached: "), or a reply over the limit.
// Any HTTP status is a Response; the caller judges it.
orvel_base::Result<Response> get(const std::string& url, const Options& options);
orvel_base::Result<Response> post_json(const std::string& url, const std::string& json,
                                       const Options& options);

// GET whose body is written to `fd` as it arrives, at most `options.max_bytes`;
// an HTTP status other than 200 fails. `progress` (may be empty) is told the
// bytes written and the length announced (0 when none), from the calling thread.
orvel_base::Status download(const std::string& url, int fd, const Options& options,
                            const std::function<void(std::uint64_t, std::uint64_t)>& progress);

}  // namespace orvel_https

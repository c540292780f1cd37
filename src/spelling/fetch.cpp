/*
 * Fetches an https address into memory by way of an anonymous file, turning each failure into one
 * sentence that starts with what was being fetched. The address is checked before anything is
 * opened, and the size cap is applied both to the transfer and to the read back.
 */
#include "spelling/fetch.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "orvel_base/files.h"
#include "orvel_base/hold_sigpipe.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"
#include "orvel_https/client.h"

namespace ruvivudod::spelling {
using orvel_base::fail;
using orvel_base::Result;

namespace {

// "The service could not …" as it reads after a colon.
std::string after_colon(std::string s) {
  // A second capital marks an abbreviation, which keeps its case: "The host" becomes "the host",
  // but "TLS failed" stays.
  if (s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && !(s[1] >= 'A' && s[1] <= 'Z'))
    s[0] = orvel_base::ascii_lower(s[0]);
  while (!s.empty() && (s.back() == '.' || s.back() == '\n')) s.pop_back();
  // Trailing full stops and newlines are gone by now, so the sentence ends in exactly one stop.
  return s + ".";
}

std::string capital(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

}  // namespace

bool secure_url(const std::string& url) {
  // Refuses spaces, control characters and DEL anywhere in the address; the unsigned cast keeps
  // bytes above 0x7F from comparing as negative and being refused too.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return orvel_https::is_https(url);
}

Result<std::string> fetch_https(const std::string& url, const FetchOptions& options) {
  if (!secure_url(url))
    return fail("Only a secure (https) address can be used for " + options.what + ".");
  // The body goes into an anonymous file as it arrives (the client writes
  // downloads to a descriptor and reports progress there), then is read back.
  orvel_base::UniqueFd fd(::memfd_create("dictionary-download", MFD_CLOEXEC));
  if (!fd.valid())
    return fail(capital(options.what) + " could not be downloaded: no room to receive it.");
  orvel_https::Options o;
  o.timeout_seconds = options.timeout_seconds;
  o.max_bytes = options.cap;
  if (options.trust) o.ca_file = options.trust->string();
  const std::function<void(std::uint64_t, std::uint64_t)> none;
  orvel_base::Status got = orvel_base::ok();
  {
    orvel_base::HoldSigpipe hold;
    got = orvel_https::download(url, fd.get(), o, options.progress ? options.progress : none);
  }
  if (!got)
    return fail(capital(options.what) + " could not be downloaded: " + after_colon(got.error()));
  // Writing left the descriptor's offset after the last byte received, so without the rewind the
  // read would find nothing.
  if (::lseek(fd.get(), 0, SEEK_SET) != 0)
    return fail(capital(options.what) + " could not be downloaded: it could not be read back.");
  auto bytes = orvel_base::read_up_to(fd.get(), options.cap);
  // A body of exactly the cap passes; one byte more is refused rather than cut short.
  if (!bytes || bytes->size() > options.cap)
    return fail(capital(options.what) + " could not be downloaded: it could not be read back.");
  return std::move(bytes).value();
}

}  // namespace ruvivudod::spelling

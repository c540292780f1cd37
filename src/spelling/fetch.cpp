#include "spelling/fetch.h"

#include <curl/curl.h>
#include <signal.h>

#include <memory>
#include <mutex>

namespace ruvivudod::spelling {
using orvel_base::fail;
using orvel_base::Result;

namespace {

struct Transfer {
  std::string body;
  std::uint64_t cap = 0;
  bool over = false;
  const FetchOptions* options = nullptr;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->body.size() + n > t->cap) {
    // Whatever the server declared: the body stops at the cap.
    t->over = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->options->progress && now > 0)
    t->options->progress(static_cast<std::uint64_t>(now),
                         total > 0 ? static_cast<std::uint64_t>(total) : 0);
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// A peer that closes the connection while TLS writes to it raises SIGPIPE,
// which would end the program. The signal is held back on this thread for
// the transfer and any left pending is taken before the old mask returns
// (the library's own way of ignoring it changes the whole process, which is
// unsafe beside other threads).
class HoldSigpipe {
 public:
  HoldSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~HoldSigpipe() {
    if (sigismember(&old_, SIGPIPE)) return;
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  HoldSigpipe(const HoldSigpipe&) = delete;
  HoldSigpipe& operator=(const HoldSigpipe&) = delete;

 private:
  sigset_t pipe_, old_;
};

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

bool secure_url(const std::string& url) {
  const std::string prefix = "https://";
  if (url.size() <= prefix.size() || lower_ascii(url.substr(0, prefix.size())) != prefix)
    return false;
  const char first = url[prefix.size()];
  if (first == '/' || first == '?' || first == '#') return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

Result<std::string> fetch_https(const std::string& url, const FetchOptions& options) {
  if (!secure_url(url))
    return fail("Only a secure (https) address can be used for " + options.what + ".");
  static std::once_flag once;
  static CURLcode global = CURLE_OK;
  std::call_once(once, [] { global = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global != CURLE_OK)
    return fail("The network library could not start, so " + options.what +
                " could not be fetched.");
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl)
    return fail("The network library could not start, so " + options.what +
                " could not be fetched.");
  Transfer t;
  t.cap = options.cap;
  t.options = &options;
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (options.trust) curl_easy_setopt(c, CURLOPT_CAINFO, options.trust->c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  // A stalled transfer (under 64 bytes a second for 30 seconds) ends, and so
  // does any transfer after ten minutes.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 64L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.cap));
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, nullptr);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "RuvivUdod");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  CURLcode done;
  {
    HoldSigpipe hold;
    done = curl_easy_perform(c);
  }
  if (t.over || done == CURLE_FILESIZE_EXCEEDED)
    return fail("The server sent more than the " + std::to_string(options.cap >> 20) +
                " MiB allowed for " + options.what + ", so it was not used.");
  if (done != CURLE_OK) {
    std::string why = error[0] ? error : curl_easy_strerror(done);
    while (!why.empty() && (why.back() == '\n' || why.back() == '.')) why.pop_back();
    if (done == CURLE_PEER_FAILED_VERIFICATION || done == CURLE_SSL_CACERT_BADFILE)
      return fail("The server of " + options.what + " could not be trusted (" + why + ").");
    return fail("The download of " + options.what + " failed (" + why + ").");
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200)
    return fail("The server answered " + std::to_string(status) + " when asked for " +
                options.what + ".");
  return std::move(t.body);
}

}  // namespace ruvivudod::spelling

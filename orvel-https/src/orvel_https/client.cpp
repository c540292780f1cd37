/*
 * Runs blocking HTTPS requests with libcurl. The public calls fill a Sink with a size limit and a
 * destination, then hand it to perform, which sets up a fresh curl handle for that one transfer.
 * While it runs, curl passes arriving bytes to on_data, which counts them against the limit and
 * stores them in memory or in a file. on_data can only stop a transfer, so it leaves the reason in
 * the Sink and perform turns it into a sentence. The test certificate's path is shared by all
 * requests and guarded by a mutex.
 */
#include "orvel_https/client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace orvel_https {
namespace {

using orvel_base::fail;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, CurlDeleter>;
using Headers = std::unique_ptr<curl_slist, ListDeleter>;

// Where a reply's bytes go while it arrives.
struct Sink {
  std::uint64_t limit = 0;
  std::uint64_t written = 0;
  bool over = false;
  // When set, it takes precedence and fd is not used.
  std::string* text = nullptr;  // into memory, or
  int fd = -1;                  // into a file
  int write_errno = 0;
  const std::function<void(std::uint64_t, std::uint64_t)>* progress = nullptr;
  // Set by perform and valid only until it returns, since the handle is cleaned up there.
  CURL* curl = nullptr;
};

// Curl treats a return value other than the bytes offered as a write error and ends the transfer.
size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Checked before storing, so the destination never holds more than the limit. With a limit of
  // 65536 and 60000 written, a chunk of 5536 still fits and one of 5537 stops the transfer.
  if (sink->written + n > sink->limit) {
    sink->over = true;
    return 0;  // stops the transfer
  }
  if (sink->text) {
    sink->text->append(data, n);
  } else {
    size_t done = 0;
    // write may take only part of the chunk, so it is repeated from where it stopped.
    while (done < n) {
      ssize_t w = ::write(sink->fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of 0 bytes sets no errno; EIO stands in, so that perform still sees a failure.
        sink->write_errno = w < 0 ? errno : EIO;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
  }
  sink->written += n;
  if (sink->progress && *sink->progress) {
    // Stays negative when the server announces no length, which is reported as 0.
    curl_off_t total = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    (*sink->progress)(sink->written, total > 0 ? static_cast<std::uint64_t>(total) : 0);
  }
  return n;
}

std::mutex test_ca_mutex;
std::string test_ca;

// Returns a copy, so the lock is not held during the transfer.
std::string trusted_file(const Options& o) {
  if (!o.ca_file.empty()) return o.ca_file;
  std::lock_guard lock(test_ca_mutex);
  return test_ca;
}

// curl_global_init must run once before other curl use; call_once also makes threads that arrive
// together wait for it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Uses a larger unit only when it divides evenly, so the limit named is exact: 65536 gives "64
// KiB", 100000 gives "100000 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// Runs one request into `sink`; the status on success.
orvel_base::Result<long> perform(const std::string& url, const Options& o, Sink& sink,
                                 const std::string* post_body) {
  // Covers only the address given; redirects are held to https by the protocol options below.
  if (!is_https(url)) return fail("Only a secure (https) address can be fetched.");
  global_init();
  Easy curl(curl_easy_init());
  if (!curl) return fail("the service could not be reached: the HTTPS client did not start");
  CURL* c = curl.get();
  sink.curl = c;
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for time-outs, which would affect the whole process when several
  // threads run.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, o.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, o.timeout_seconds);
  // Refuses at once a reply whose announced length is too large; on_data catches those that
  // announce none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.max_bytes));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "RuvivUdod");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  const std::string ca = trusted_file(o);
  if (!ca.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    // Without this the system's certificate directory would still be consulted beside the given
    // file.
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_slist* list = curl_slist_append(nullptr, "Accept: application/json");
  std::string auth;
  if (!o.bearer.empty()) {
    auth = "Authorization: Bearer " + o.bearer;
    list = curl_slist_append(list, auth.c_str());
  }
  if (post_body) {
    list = curl_slist_append(list, "Content-Type: application/json");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // Curl keeps this pointer and does not copy the body, so the string must live until the
    // transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, post_body->c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  }
  // The list must also outlive curl_easy_perform, as curl does not copy it.
  Headers headers(list);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  CURLcode code = curl_easy_perform(c);
  // A stop by on_data reaches curl as a plain write error, so the Sink's own reasons are looked at
  // before the general code.
  if (sink.over || code == CURLE_FILESIZE_EXCEEDED)
    return fail("The service's reply is larger than " + size_text(o.max_bytes) +
                ", so it was refused.");
  if (sink.write_errno)
    return fail(std::string("The download could not be written: ") + strerror(sink.write_errno));
  if (code != CURLE_OK)
    return fail("The service could not be reached: " +
                std::string(error[0] ? error : curl_easy_strerror(code)));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

void trust_for_tests(const std::string& pem_file) {
  std::lock_guard lock(test_ca_mutex);
  test_ca = pem_file;
}

bool is_https(const std::string& url) {
  return url.size() > 8 && url.compare(0, 8, "https://") == 0 && url.find_first_of("/?#", 8) != 8;
}

orvel_base::Result<Response> get(const std::string& url, const Options& options) {
  Response r;
  Sink sink;
  sink.limit = options.max_bytes;
  sink.text = &r.body;
  auto status = perform(url, options, sink, nullptr);
  if (!status) return fail(status.error());
  r.status = *status;
  return r;
}

orvel_base::Result<Response> post_json(const std::string& url, const std::string& json,
                                       const Options& options) {
  Response r;
  Sink sink;
  sink.limit = options.max_bytes;
  sink.text = &r.body;
  auto status = perform(url, options, sink, &json);
  if (!status) return fail(status.error());
  r.status = *status;
  return r;
}

orvel_base::Status download(const std::string& url, int fd, const Options& options,
                            const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  Sink sink;
  sink.limit = options.max_bytes;
  sink.fd = fd;
  sink.progress = &progress;
  auto status = perform(url, options, sink, nullptr);
  if (!status) return fail(status.error());
  // The status is judged after the transfer, so the body of a refused reply has already gone to
  // fd. After a failure the caller must not use what the file holds.
  if (*status != 200)
    return fail("The download was refused by the service (status " + std::to_string(*status) +
                ").");
  return orvel_base::ok();
}

}  // namespace orvel_https

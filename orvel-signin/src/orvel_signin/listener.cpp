/*
 * Receives the result of one browser sign-in over plain HTTP on the loopback address. open() binds
 * the socket, redirect_uri() gives the address to send the browser to, and wait_for_callback()
 * takes connections one at a time, reads a head, has judge_request() judge it and answers. A
 * refused request leaves the loop waiting, so a stray one does not end the sign-in. cancel()
 * reaches the wait through the eventfd alone, which is why another thread can call it.
 */
#include "orvel_signin/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace orvel_signin {
namespace {

using orvel_base::fail;
using orvel_base::UniqueFd;
using Clock = std::chrono::steady_clock;

// Connections are served in turn, so this bounds how long a silent one can hold up the real
// callback behind it.
constexpr std::chrono::milliseconds kPerConnection{10000};

// One send may take only part of the text, so the loop goes on from `done`. MSG_NOSIGNAL turns a
// closed peer into an error instead of a SIGPIPE that would end the process; the rest of the
// answer is then dropped.
void send_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// `sentence` goes into the HTML unescaped, so it must be fixed text and not anything taken from
// the request.
void answer(int fd, int status, const char* reason, const std::string& sentence) {
  const std::string body =
      "<!doctype html><meta charset=\"utf-8\"><title>Ruze</title>"
      "<body style=\"font:16px sans-serif;margin:3em\"><p>" +
      sentence + "</p></body>";
  send_all(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                   "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                   "Connection: close\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The -1 lets query_value tell a broken escape from the digit 0.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Milliseconds left until `deadline`, rounded up, at least 0, for poll().
int left(Clock::time_point deadline) {
  // Rounding up matters: with 0.4 ms left, rounding down would give poll() a timeout of 0 and spin
  // until the deadline.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The cap of 1 << 30 ms, about 12 days, keeps the cast within int; a longer wait simply polls
  // again.
  return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1 << 30));
}

enum class Head { Complete, TooLarge, Incomplete };

// Reads a request head (up to the blank line) from `fd`, at most
// kMaxRequestBytes, until `deadline`.
Head read_head(int fd, Clock::time_point deadline, std::string& head) {
  char buf[1024];
  // The search covers all that has been gathered, so a blank line split over two reads is still
  // found.
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Checked before each read of at most 1024 bytes, so `head` cannot grow past 8192 + 1024
    // bytes.
    if (head.size() > kMaxRequestBytes) return Head::TooLarge;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, left(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Head::Incomplete;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Head::Incomplete;
    head.append(buf, static_cast<std::size_t>(n));
  }
  // Measures up to the end of the blank line, so bytes that arrived after it do not count against
  // the limit.
  return head.find("\r\n\r\n") + 4 > kMaxRequestBytes ? Head::TooLarge : Head::Complete;
}

}  // namespace

// For "GET /callback?code=abc&state=S HTTP/1.1" the target is the text between the two spaces and
// the query is what follows the "?". The path is judged before the state, so a request for another
// path gets 404 whatever it carries.
Judged judge_request(const std::string& head, const std::string& state) {
  const std::string line = head.substr(0, head.find("\r\n"));
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos || line.compare(0, sp1, "GET") != 0) return {400, std::nullopt};
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::size_t q = target.find('?');
  if (target.substr(0, q) != kCallbackPath) return {404, std::nullopt};
  const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
  // A missing value and one with a broken escape both become empty, and the checks below then
  // treat them alike.
  Callback cb{query_value(query, "code").value_or(""), query_value(query, "error").value_or(""),
              query_value(query, "state").value_or("")};
  // Without the test for an empty expected state, a request that carries no state would match it.
  if (state.empty() || cb.state != state) return {400, std::nullopt};
  if (cb.code.empty() && cb.error.empty()) return {400, std::nullopt};
  return {200, cb};
}

// The first pair with the key decides, even when its value is broken. Keys are compared as they
// stand, without decoding; a key without "=" has an empty value.
std::optional<std::string> query_value(const std::string& query, const std::string& key) {
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) != key) continue;
    const std::string raw = eq == std::string::npos ? "" : pair.substr(eq + 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '+') {
        out += ' ';
      } else if (raw[i] == '%') {
        // Two digits must follow the "%": "%4" has size 2, so 0 + 2 >= 2 refuses it, while "%41"
        // gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= raw.size()) return std::nullopt;
        int hi = hex(raw[i + 1]), lo = hex(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        out += raw[i];
      }
    }
    return out;
  }
  return std::nullopt;
}

Listener::Listener(UniqueFd socket, UniqueFd wake, std::uint16_t port, std::string state)
    : socket_(std::move(socket)), wake_(std::move(wake)), port_(port), state_(std::move(state)) {}

Listener::~Listener() = default;

orvel_base::Result<std::unique_ptr<Listener>> Listener::open(std::string state) {
  // Reads errno, so it has to be called straight after the step that failed.
  const auto refused = [](const char* step) {
    return fail(std::string("The sign-in could not listen for the browser (") + step +
                "): " + std::strerror(errno));
  };
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return refused("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;  // the system chooses
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return refused("bind");
  if (::listen(fd.get(), 8) != 0) return refused("listen");
  // Port 0 was only a request; getsockname overwrites `addr` with the port really bound, which
  // redirect_uri() needs.
  socklen_t len = sizeof addr;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return refused("getsockname");
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return refused("eventfd");
  return std::unique_ptr<Listener>(
      new Listener(std::move(fd), std::move(wake), ntohs(addr.sin_port), std::move(state)));
}

std::string Listener::redirect_uri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + kCallbackPath;
}

// The counter is never read back, so the eventfd stays readable and later waits see the
// cancellation too.
void Listener::cancel() {
  const std::uint64_t one = 1;
  ssize_t n = ::write(wake_.get(), &one, sizeof one);
  (void)n;
}

orvel_base::Result<Callback> Listener::wait_for_callback(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    int ready = ::poll(fds, 2, left(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Looked at before the timeout and the socket, so a cancellation wins when several things
    // happen together.
    if (fds[1].revents) return fail(kCancelled);
    // left() caps its result, so poll() can time out before the deadline has come.
    if (ready == 0 && Clock::now() < deadline) continue;
    if (ready <= 0) return fail(kTimedOut);
    UniqueFd conn(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn.valid()) continue;
    std::string head;
    // The earlier of the two limits applies, so a connection accepted near the end cannot stretch
    // the whole wait.
    Head got = read_head(conn.get(), std::min(deadline, Clock::now() + kPerConnection), head);
    if (got == Head::TooLarge) {
      answer(conn.get(), 431, "Request Header Fields Too Large", "That request is too large.");
      continue;
    }
    if (got == Head::Incomplete) continue;
    Judged judged = judge_request(head, state_);
    if (judged.status == 404) {
      answer(conn.get(), 404, "Not Found", "There is nothing here.");
      continue;
    }
    if (!judged.callback) {
      answer(conn.get(), 400, "Bad Request",
             "This answer does not belong to the sign-in Ruze started, so it was ignored.");
      continue;
    }
    // A callback with an error is also a success here; the caller has to look at `error` before
    // using `code`.
    const Callback cb = *judged.callback;
    answer(conn.get(), 200, "OK",
           cb.error.empty() ? "You are signed in. You can close this tab and go back to Ruze."
                            : "The sign-in was not completed. You can close this tab.");
    return cb;
  }
}

}  // namespace orvel_signin

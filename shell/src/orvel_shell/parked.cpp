#include "orvel_shell/parked.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <utility>

namespace orvel_shell {

namespace {

// 128 bits from the system's random source, as hex.
std::optional<std::string> random_name() {
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (unsigned char b : bytes) {
    name.push_back(kHex[b >> 4]);
    name.push_back(kHex[b & 15]);
  }
  return name;
}

}  // namespace

void ParkedReplies::drop_stale(Clock::time_point now) {
  for (auto it = replies_.begin(); it != replies_.end();)
    it = now - it->second.at > kKeep ? replies_.erase(it) : std::next(it);
}

std::optional<std::string> ParkedReplies::park(std::string& text, Clock::time_point now) {
  drop_stale(now);
  auto name = random_name();
  if (!name || replies_.count(*name)) return std::nullopt;
  replies_.emplace(*name, Parked{std::move(text), now});
  return name;
}

std::optional<std::string> ParkedReplies::take(std::string_view name, Clock::time_point now) {
  drop_stale(now);
  auto it = replies_.find(name);
  if (it == replies_.end()) return std::nullopt;
  std::string text = std::move(it->second.text);
  replies_.erase(it);
  return text;
}

std::string parked_marker(const std::string& name) {
  return "{\"ok\":true,\"parked\":\"" + name + "\"}";
}

}  // namespace orvel_shell

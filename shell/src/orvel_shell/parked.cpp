#include "orvel_shell/parked.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <charconv>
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

std::optional<ParkedReplies::Parked> ParkedReplies::park(std::string& text, Clock::time_point now) {
  drop_stale(now);
  auto name = random_name();
  if (!name || replies_.count(*name)) return std::nullopt;
  const std::size_t pieces =
      std::max<std::size_t>(1, (text.size() + kPieceBytes - 1) / kPieceBytes);
  Entry entry;
  entry.text = std::make_shared<const std::string>(std::move(text));
  entry.taken.assign(pieces, false);
  entry.left = pieces;
  entry.at = now;
  replies_.emplace(*name, std::move(entry));
  return Parked{*name, pieces};
}

std::optional<ParkedReplies::Piece> ParkedReplies::take(std::string_view path,
                                                        Clock::time_point now) {
  drop_stale(now);
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto it = replies_.find(path.substr(0, slash));
  if (it == replies_.end()) return std::nullopt;
  const std::string_view index = path.substr(slash + 1);
  std::size_t k = 0;
  auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), k);
  if (ec != std::errc() || end != index.data() + index.size() || index.empty() ||
      (index.size() > 1 && index[0] == '0'))
    return std::nullopt;
  Entry& entry = it->second;
  if (k >= entry.taken.size() || entry.taken[k]) return std::nullopt;
  entry.taken[k] = true;
  const std::size_t size = entry.text->size();
  const std::size_t offset = std::min(size, k * kPieceBytes);
  Piece piece{entry.text, offset, std::min(kPieceBytes, size - offset)};
  if (--entry.left == 0) replies_.erase(it);
  return piece;
}

std::string parked_marker(const ParkedReplies::Parked& parked) {
  return "{\"ok\":true,\"parked\":\"" + parked.name +
         "\",\"pieces\":" + std::to_string(parked.pieces) + "}";
}

}  // namespace orvel_shell

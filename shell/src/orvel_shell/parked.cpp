/*
 * Holds large strings in memory under random names while they cross between page and shell in
 * separate requests. ParkedReplies serves the outward way: park stores a whole reply, park_apart
 * only its long strings, and take hands out the pieces until the entry is used up. SentApart
 * serves the inward way: put stores strings ahead of a command, and fill moves them into its
 * arguments. Old entries are dropped when a later call comes in, not by a timer, and neither class
 * locks its map, so calls on one object must not overlap.
 */
#include "orvel_shell/parked.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace orvel_shell {

namespace {

// 128 bits from the system's random source, as hex.
std::optional<std::string> random_name() {
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may be interrupted or return fewer bytes than asked, so the loop continues from
    // what it already has.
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

// An entry exactly kKeep old stays. Dropping one does not disturb pieces already handed out, since
// they share ownership of the text.
void ParkedReplies::drop_stale(Clock::time_point now) {
  for (auto it = replies_.begin(); it != replies_.end();)
    it = now - it->second.at > kKeep ? replies_.erase(it) : std::next(it);
}

ParkedReplies::Parked ParkedReplies::add(std::string name, std::shared_ptr<const std::string> text,
                                         std::size_t begin, std::size_t size,
                                         Clock::time_point now) {
  // Rounds up, with at least one piece: 40 MiB in 16 MiB pieces makes 3, and an empty reply makes
  // one piece of length zero.
  const std::size_t pieces = std::max<std::size_t>(1, (size + kPieceBytes - 1) / kPieceBytes);
  Entry entry;
  entry.text = std::move(text);
  entry.begin = begin;
  entry.size = size;
  entry.taken.assign(pieces, false);
  entry.left = pieces;
  entry.at = now;
  replies_.emplace(name, std::move(entry));
  return Parked{std::move(name), pieces};
}

std::optional<ParkedReplies::Parked> ParkedReplies::park(std::string& text, Clock::time_point now) {
  drop_stale(now);
  auto name = random_name();
  if (!name || replies_.count(*name)) return std::nullopt;
  // The size must be read before the text is moved away.
  const std::size_t size = text.size();
  return add(std::move(*name), std::make_shared<const std::string>(std::move(text)), 0, size, now);
}

std::optional<std::string> ParkedReplies::park_apart(std::string& text, std::size_t longest,
                                                     Clock::time_point now) {
  drop_stale(now);
  if (text.empty() || text.front() != '{' || text.back() != '}') return std::nullopt;
  // The long string values, as the literals' insides: [begin, end), escaped.
  struct Long {
    std::size_t begin, end;
    std::shared_ptr<const std::string> unescaped;  // when the literal has escapes
    std::string name;
  };
  std::vector<Long> found;
  const std::string_view json(text);
  for (std::size_t i = json.find('"'); i != std::string_view::npos;) {
    std::size_t j = i + 1;
    bool escaped = false;
    for (;;) {
      j = json.find_first_of("\\\"", j);
      if (j == std::string_view::npos) return std::nullopt;  // not a whole literal
      if (json[j] == '"') break;
      escaped = true;
      // Steps over the backslash and the character it escapes, so an escaped quote does not end
      // the literal.
      j += 2;
    }
    std::size_t after = json.find_first_not_of(" \t\r\n", j + 1);
    // A string followed by a colon is a member name and stays in the text, however long it is.
    const bool key = after != std::string_view::npos && json[after] == ':';
    if (!key && j - i - 1 > longest) {
      Long l{i + 1, j, nullptr, {}};
      if (escaped) {
        // A literal the engine's parser would refuse stays where it is.
        auto value = nlohmann::json::parse(json.substr(i, j + 1 - i), nullptr, false);
        if (value.is_string())
          l.unescaped =
              std::make_shared<const std::string>(std::move(value.get_ref<std::string&>()));
      }
      if (!escaped || l.unescaped) found.push_back(std::move(l));
    }
    i = json.find('"', j + 1);
  }
  if (found.empty()) return std::nullopt;
  // Every name is drawn before the text is moved, so a failure here still leaves the caller's text
  // whole.
  for (Long& l : found) {
    auto name = random_name();
    if (!name || replies_.count(*name)) return std::nullopt;
    l.name = std::move(*name);
  }

  std::string left;
  std::string apart = ",\"apart\":{";
  std::size_t from = 0;
  auto shared = std::make_shared<const std::string>(std::move(text));
  text.clear();
  for (const Long& l : found) {
    left.append(*shared, from, l.begin - from).append("\\u0000").append(l.name);
    from = l.end;
    const Parked parked = l.unescaped ? add(l.name, l.unescaped, 0, l.unescaped->size(), now)
                                      : add(l.name, shared, l.begin, l.end - l.begin, now);
    if (apart.back() != '{') apart.push_back(',');
    apart.append("\"").append(parked.name).append("\":").append(std::to_string(parked.pieces));
  }
  left.append(*shared, from, shared->size() - 1 - from).append(apart).append("}}");
  return left;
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
  // The whole index must be plain digits without a leading zero, so each piece has one spelling:
  // "3" is accepted, "03" and "3x" are not.
  if (ec != std::errc() || end != index.data() + index.size() || index.empty() ||
      (index.size() > 1 && index[0] == '0'))
    return std::nullopt;
  Entry& entry = it->second;
  if (k >= entry.taken.size() || entry.taken[k]) return std::nullopt;
  entry.taken[k] = true;
  // The last piece may be shorter: for 40 MiB, piece 2 starts at 32 MiB and has 8 MiB.
  const std::size_t offset = std::min(entry.size, k * kPieceBytes);
  Piece piece{entry.text, entry.begin + offset, std::min(kPieceBytes, entry.size - offset)};
  if (--entry.left == 0) replies_.erase(it);
  return piece;
}

std::string parked_marker(const ParkedReplies::Parked& parked) {
  return "{\"ok\":true,\"parked\":\"" + parked.name +
         "\",\"pieces\":" + std::to_string(parked.pieces) + "}";
}

namespace {

bool is_name(std::string_view name) {
  return name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

void SentApart::drop_stale(Clock::time_point now) {
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (now - it->second.at > kKeep) {
      held_ -= it->second.text.size();
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
}

bool SentApart::put(std::string_view name, std::string text, Clock::time_point now) {
  drop_stale(now);
  // held_ never exceeds kMostHeld, so the subtraction cannot wrap.
  if (!is_name(name) || kept_.count(name) || text.size() > kMostHeld - held_) return false;
  held_ += text.size();
  kept_.emplace(std::string(name), Kept{std::move(text), now});
  return true;
}

std::string SentApart::fill(nlohmann::json& value, const std::vector<std::string>& names) {
  std::map<std::string, std::string, std::less<>> wanted;
  bool lost = false;
  for (const std::string& name : names) {
    auto it = kept_.find(name);
    if (it == kept_.end()) {
      lost = true;
      continue;
    }
    // The size is subtracted before the move empties the string. A name listed twice counts as
    // lost, as its entry is gone by the second lookup.
    held_ -= it->second.text.size();
    wanted[name] = std::move(it->second.text);
    kept_.erase(it);
  }
  // The arguments are still untouched here, but the parts that were found have left the store and
  // are discarded.
  if (lost) return "a part of the command's arguments was lost on its way from the page";
  // Walks the value with its own stack instead of recursion, so deep nesting does not use up the
  // call stack. The pointers stay valid because only string nodes are replaced.
  std::vector<nlohmann::json*> open{&value};
  while (!open.empty()) {
    nlohmann::json* node = open.back();
    open.pop_back();
    if (node->is_string()) {
      const std::string& s = node->get_ref<const std::string&>();
      // A marker is one NUL and 32 name characters, 33 in all; one whose name was not listed stays
      // as it is.
      if (s.size() == 33 && s[0] == '\0') {
        auto it = wanted.find(std::string_view(s).substr(1));
        if (it != wanted.end()) *node = std::move(it->second);
      }
    } else if (node->is_structured()) {
      for (auto& child : *node) open.push_back(&child);
    }
  }
  return std::string();
}

}  // namespace orvel_shell

// Replies too large for the message channel. The channel copies a reply
// several times on its way (into the engine's string, then into its message),
// and a package of photos makes one of hundreds of megabytes: such a reply
// waits here under a random name, and the page fetches it once from our own
// scheme, which hands the bytes over without a copy.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvel_shell {

// The path under the page's origin that a parked reply is fetched from.
inline constexpr std::string_view kParkedPath = "/.reply/";

class ParkedReplies {
 public:
  using Clock = std::chrono::steady_clock;
  // Replies not fetched within this are dropped (the page that asked was
  // reloaded or closed).
  static constexpr std::chrono::seconds kKeep{120};

  // Takes `text` and answers its name; or leaves it and answers nothing when
  // the system's random source fails (the reply then goes the ordinary way).
  std::optional<std::string> park(std::string& text, Clock::time_point now = Clock::now());
  // The reply named `name`, handed out once.
  std::optional<std::string> take(std::string_view name, Clock::time_point now = Clock::now());
  std::size_t size() const { return replies_.size(); }

 private:
  void drop_stale(Clock::time_point now);
  struct Parked {
    std::string text;
    Clock::time_point at;
  };
  std::map<std::string, Parked, std::less<>> replies_;
};

// The small reply the page receives in place of a parked one.
std::string parked_marker(const std::string& name);

}  // namespace orvel_shell

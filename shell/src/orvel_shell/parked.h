// Replies too large for the message channel. The channel copies a reply
// several times on its way (into the engine's string, then into its message),
// and a package of photos makes one of hundreds of megabytes: such a reply
// waits here under a random name, cut in pieces that the page fetches side by
// side from our own scheme (the engine reads a scheme's answer a few kilobytes
// at a time, so one fetch of 166 MB took five seconds; eleven took two).
// Each piece is handed out once and shares the reply's memory.
//
// Such a reply is mostly a few long strings (the pictures of a package, as
// data URLs): those wait apart, each under a name of its own, and the reply
// names them in their places. The page then reads each string from its
// pieces alone, and parses only what is left, instead of holding the whole
// text, its pieces and everything parsed from it at once (about a gigabyte
// for 120 MB of photos).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel_shell {

// The path under the page's origin that a parked reply's pieces are fetched
// from: /.reply/NAME/PIECE.
inline constexpr std::string_view kParkedPath = "/.reply/";

class ParkedReplies {
 public:
  using Clock = std::chrono::steady_clock;
  // Replies not fetched within this are dropped (the page that asked was
  // reloaded or closed).
  static constexpr std::chrono::seconds kKeep{120};
  static constexpr std::size_t kPieceBytes = std::size_t{16} << 20;
  // String values longer than this (bytes of JSON text) wait apart.
  static constexpr std::size_t kLongString = std::size_t{256} << 10;

  struct Parked {
    std::string name;
    std::size_t pieces = 0;
  };
  struct Piece {
    std::shared_ptr<const std::string> text;
    std::size_t offset = 0, length = 0;
  };

  // Takes `text` and answers its name and number of pieces; or leaves it and
  // answers nothing when the system's random source fails (the reply then goes
  // the ordinary way).
  std::optional<Parked> park(std::string& text, Clock::time_point now = Clock::now());
  // Parks each string value of the JSON object `text` longer than `longest`
  // apart, and answers what is left: the object with each such string
  // replaced by "\u0000NAME" and the member "apart" added, {NAME: pieces}.
  // A string without escapes waits as the very bytes of the reply; one with
  // escapes, unescaped. Answers nothing, and leaves `text`, when it is not an
  // object, has no string that long, or the random source fails.
  std::optional<std::string> park_apart(std::string& text, std::size_t longest = kLongString,
                                        Clock::time_point now = Clock::now());
  // Piece `path` ("NAME/INDEX") of a parked reply, each handed out once; the
  // reply is forgotten once every piece has been.
  std::optional<Piece> take(std::string_view path, Clock::time_point now = Clock::now());
  std::size_t size() const { return replies_.size(); }
  // Forgets the replies kept longer than kKeep.
  void drop_stale(Clock::time_point now = Clock::now());

 private:
  struct Entry {
    std::shared_ptr<const std::string> text;
    std::size_t begin = 0, size = 0;  // the part of `text` handed out
    std::vector<bool> taken;
    std::size_t left = 0;
    Clock::time_point at;
  };
  Parked add(std::string name, std::shared_ptr<const std::string> text, std::size_t begin,
             std::size_t size, Clock::time_point now);
  std::map<std::string, Entry, std::less<>> replies_;
};

// The small reply the page receives in place of a parked one.
std::string parked_marker(const ParkedReplies::Parked& parked);

// The path a command's long strings are sent to ahead of it: /.apart/NAME.
inline constexpr std::string_view kApartPath = "/.apart/";

// The other way: the long strings of a command's arguments (the pictures of
// a package being saved) are sent by the page ahead of the command, each in
// a request of its own, and the command names them in their places. Through
// the message channel each was copied about seven times on this side alone
// (3.2 GB at once to save 120 MB of photos).
class SentApart {
 public:
  using Clock = ParkedReplies::Clock;
  // Strings no command asked for within this are dropped.
  static constexpr std::chrono::seconds kKeep = ParkedReplies::kKeep;
  // At most this much waits at once.
  static constexpr std::size_t kMostHeld = std::size_t{2} << 30;

  // Keeps `text` under `name` (32 hex digits); false when the name is not one
  // or is taken, or the text would be over the limit.
  bool put(std::string_view name, std::string text, Clock::time_point now = Clock::now());
  // Puts each string "\u0000NAME" of `value` whose NAME is in `names` back in
  // its place, taking it; answers why not when one is not here (empty when
  // every one was).
  std::string fill(nlohmann::json& value, const std::vector<std::string>& names);
  std::size_t size() const { return kept_.size(); }
  void drop_stale(Clock::time_point now = Clock::now());

 private:
  struct Kept {
    std::string text;
    Clock::time_point at;
  };
  std::map<std::string, Kept, std::less<>> kept_;
  std::size_t held_ = 0;
};

}  // namespace orvel_shell

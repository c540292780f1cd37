// The error of every citation-library operation: an operating-system failure,
// a JSON reading or writing failure ("{message} at line {L} column {C}" when
// reading), or a sentence made by the library. Displaying it writes only its
// text; the citation commands hand that text to the page.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "orvel_base/result.h"

namespace orvel_cite {

struct Error {
  enum class Kind { Io, Json, Message };
  Kind kind = Kind::Message;
  std::string text;

  static Error io(std::string text) { return {Kind::Io, std::move(text)}; }
  static Error json(std::string text) { return {Kind::Json, std::move(text)}; }
  static Error message(std::string text) { return {Kind::Message, std::move(text)}; }
  // The operating system's message for `err`, with the path it concerns first.
  static Error os(const std::string& what, int err);

  const std::string& display() const { return text; }
};

template <class T>
using Result = orvel_base::Result<T, Error>;
using Status = Result<std::monostate>;

inline orvel_base::Failure<Error> failure(Error e) { return orvel_base::fail_with(std::move(e)); }
inline Status done() { return Status(std::monostate{}); }

}  // namespace orvel_cite

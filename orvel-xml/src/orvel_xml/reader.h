// A pull reader over the bytes of one XML document or fragment.
//
// Each call to `next` returns one event; nothing is built, and names, values
// and text are views into the input (which the caller keeps alive for the
// reader's lifetime). The reader checks what every consumer relies on: tag
// and attribute syntax, end tags against start tags, repeated attributes,
// references, comment, CDATA, PI and DOCTYPE delimiters, UTF-8 and XML
// characters, and namespace prefixes. It never processes a DOCTYPE: entities
// it declares are not expanded, so external entities and entity bombs have
// nothing to act on. Document-level structure (one root, nothing but white
// space outside it) is left to the caller, so fragments read as well as
// whole parts. Input is UTF-8: a byte-order mark is stepped over, and UTF-16
// is refused (a caller that accepts it converts it first).
//
// The first fault ends the reading: the event becomes Kind::error and stays
// so, and `error()` tells the byte offset and what was wrong.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_xml/error.h"
#include "orvel_xml/event.h"
#include "orvel_xml/namespaces.h"

namespace orvel_xml {

struct Options {
  // Most elements open at once, the one being opened included.
  std::size_t max_depth = 1024;
  // Most attributes on one element, declarations included: what a tag can
  // make the reader hold in memory (about 100 bytes an attribute).
  std::size_t max_attributes = 4096;
  // Largest input, in bytes. Checked before anything is read.
  std::size_t max_size = std::size_t{1} << 30;  // 1 GiB
  // Resolve prefixes: an undeclared prefix is an error, and elements and
  // attributes carry their namespace URI. Off for fragments cut out of a
  // larger part, whose declarations are not in the text.
  bool namespaces = true;
  // Fold references into the text events that hold them, decoded (see
  // Event::text for what is decoded); no ref events are then reported.
  bool decode_references = false;
  // Refuse bytes that are not UTF-8 and characters XML excludes. Off for
  // readers that replace them themselves.
  bool check_encoding = true;
};

// An element still open: at the end of input, those never closed.
struct OpenElement {
  std::string_view name;
  std::string_view prefix;
  std::string_view local;
  std::string_view ns;
  std::size_t begin = 0;  // offset of its start tag's "<"
};

class Reader {
 public:
  explicit Reader(std::string_view input, Options options = {});
  // The reader keeps views into its input: a temporary string would die
  // under it.
  Reader(std::string&& input, Options options = {}) = delete;
  explicit Reader(const char* input, Options options = {})
      : Reader(std::string_view(input), options) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads the next event. After eof or error, returns that event again.
  const Event& next();
  const Event& event() const { return event_; }

  // At a start event, reads through the matching end tag without handing
  // out the events in between, and returns the element's whole byte range
  // (start tag through end tag), which is then the current event's range
  // end; the current event becomes that end tag. At an empty event, returns
  // its own range without reading. Nothing at other events or when the
  // input fails or ends first (the event then tells which).
  std::optional<Range> skip();

  // The namespace URI bound to `prefix` at the current event ("" for the
  // default namespace); "xml" is always bound. Declarations on a start or
  // empty tag are in scope for that tag's own event.
  std::optional<std::string_view> lookup(std::string_view prefix) const;

  // The elements open around the current event, outermost first. At an end
  // event the element it closes is still listed; at eof, the elements the
  // input never closed.
  std::span<const OpenElement> open_elements() const { return open_; }

  const Error& error() const { return error_; }
  std::string_view input() const { return in_; }
  // Offset just after the current event.
  std::size_t offset() const { return pos_; }

 private:
  const Event& fail(Code code, std::size_t offset, std::string message);
  const Event& read_markup();
  const Event& read_text();
  const Event& read_ref();
  const Event& read_start();
  const Event& read_end();
  const Event& read_pi();
  const Event& read_bang();
  const Event& read_doctype();
  bool check_chars(std::size_t begin, std::size_t end);
  bool check_duplicates(std::string_view tag);
  bool resolve_element(std::size_t begin, bool qualified);
  bool resolve_attributes();
  std::size_t next_lt(std::size_t from);
  std::size_t scan_name(std::size_t from) const;
  // A name scanned with its first colon (npos when none) noted, and whether
  // XML namespaces accept it (at most one colon, with text on both sides).
  struct Name {
    std::size_t end;
    std::size_t colon;
    bool qualified;
  };
  Name scan_qname(std::size_t from) const;
  std::size_t scan_ref(std::size_t at, std::size_t limit) const;
  void settle();

  std::string_view in_;
  Options options_;
  std::size_t pos_ = 0;
  std::size_t lt_from_ = std::string_view::npos;  // see next_lt
  std::size_t lt_ = 0;
  bool started_ = false;
  bool done_ = false;
  Event event_;
  Error error_;
  std::vector<Attribute> attrs_;
  std::size_t unqualified_attr_ = std::string_view::npos;  // first such attribute of the tag
  std::vector<OpenElement> open_;
  std::vector<std::size_t> marks_;  // namespace mark of each open element
  Namespaces ns_;
  // Work left from the previous event: the element an end event closed, or
  // the bindings of an empty element.
  enum class Pending { none, close, release } pending_ = Pending::none;
  std::size_t pending_mark_ = 0;
  static constexpr std::size_t kCheckChunk = 64 * 1024;
  std::size_t checked_ = 0;                      // the encoding is checked up to here
  std::size_t bad_at_ = std::string_view::npos;  // the first fault found, if any
  std::string buffer_;                           // decoded text or reference
  std::vector<std::size_t> scratch_;
};

}  // namespace orvel_xml

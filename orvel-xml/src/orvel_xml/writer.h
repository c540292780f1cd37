// A small XML writer appending to a string. Text and attribute values are
// escaped (& < > " ' become entity references) and characters XML cannot
// carry are dropped: bytes that are not UTF-8 (lone surrogates among them),
// control characters other than tab, line feed and carriage return, U+FFFE
// and U+FFFF. Names are written as given; they are the caller's constants.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel_xml {

// Appends `text` escaped for element content or an attribute value. In an
// attribute value tab, line feed and carriage return are also written as
// character references, so that a reader's attribute normalisation does not
// turn them into spaces.
void append_escaped(std::string_view text, std::string& out, bool attribute = false);
std::string escaped(std::string_view text, bool attribute = false);

// What `markup_escaped` does beyond its four replacements.
struct MarkupEscape {
  // "'" becomes "&apos;" too.
  bool apostrophe = false;
  // Characters XML cannot carry are dropped: those below U+0020 other than
  // tab, line feed and carriage return, and U+FFFE and U+FFFF; a byte that
  // begins no UTF-8 sequence becomes U+FFFD. Without it every byte passes.
  bool drop_unfit = false;
};

// `text` for element content or a double-quoted attribute value of markup
// built as a string (XML, or HTML and SVG): "&", "<", ">" and the double
// quote become "&amp;", "&lt;", "&gt;" and "&quot;"; tab, line feed and
// carriage return stay as they are.
std::string markup_escaped(std::string_view text, MarkupEscape how = {});

// Appends `text` with the characters XML cannot carry dropped, nothing
// escaped: for raw passthrough of text that may hold stray bytes.
void append_clean(std::string_view text, std::string& out);

class Writer {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit Writer(std::string& out) : out_(out) {}

  // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, or without the
  // standalone pseudo-attribute.
  void declaration(bool standalone = true);

  // Opens an element. Attributes may follow until content is written.
  void start(std::string_view name);
  void attribute(std::string_view name, std::string_view value);
  // Escaped character data. Empty text still ends the start tag, so that
  // <a></a> is written rather than <a/>.
  void text(std::string_view text);
  // Bytes written as they are (after ending an open start tag): markup the
  // caller already holds, such as an element kept verbatim.
  void raw(std::string_view bytes);
  // Closes the innermost element: "/>" when nothing was written inside it.
  void end();
  // Closes every open element.
  void finish();

  std::size_t depth() const { return open_.size(); }

 private:
  void close_start_tag();

  std::string& out_;
  std::vector<std::string> open_;
  bool in_start_tag_ = false;
};

}  // namespace orvel_xml

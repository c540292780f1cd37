// The events of the pull reader. Every view in an event points either into
// the reader's input or into a buffer of the reader; it stays valid until the
// reader's next call that moves on (`next`, `skip`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvel_xml {

enum class Kind : std::uint8_t {
  start,    // <name attributes...>
  empty,    // <name attributes.../>; not followed by an end event
  end,      // </name>
  text,     // character data between markup, untrimmed
  cdata,    // <![CDATA[...]]>
  comment,  // <!--...-->
  pi,       // <?target ...?>
  decl,     // <?xml ...?>, reported wherever it stands
  doctype,  // <!DOCTYPE ...>, reported and never processed
  ref,      // &name; or &#number; in text
  eof,      // the end of the input; open elements are listed by the reader
  error,    // the input cannot be read further; see Reader::error()
};

// A byte range [begin, end) of the input.
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
};

struct Attribute {
  std::string_view name;    // the qualified name as written
  std::string_view value;   // raw: the bytes between the quotes, references undecoded
  std::string_view prefix;  // before the colon, empty when there is none
  std::string_view local;   // after the colon, or the whole name
  std::string_view ns;      // resolved namespace URI; empty for none (and when namespaces are off)
  std::size_t offset = 0;   // byte offset of the name in the input
  char quote = '"';         // the quote the value was written between
};

struct Event {
  Kind kind = Kind::eof;
  // The event's bytes in the input: from "<" through ">" for markup, the
  // whole run for text (including the references folded into it when the
  // reader decodes them), "&" through ";" for a reference.
  Range range;
  // Elements enclosing the event. A root element's start, empty and end
  // events have depth 0; text directly inside it has depth 1.
  std::size_t depth = 0;
  // Start, empty, end: the qualified name as written. Pi: the target.
  // Ref: the name between "&" and ";" ("amp", "#160", "#xA0").
  std::string_view name;
  // Text: the raw bytes, or the decoded text when the reader decodes
  // references. Cdata, comment: the content between the delimiters.
  // Pi, decl: the content after the target and the white space that follows
  // it, up to "?>". Doctype: what follows "<!DOCTYPE" and its white space, up
  // to the closing ">". Ref: the character it stands for in UTF-8, or the
  // reference as written when it is neither predefined nor a number naming
  // an XML character (nothing is taken from a DTD).
  std::string_view text;
  // Start, empty, end: the name split at its colon and its resolved namespace
  // URI (empty for none, and always empty when namespaces are off).
  std::string_view prefix;
  std::string_view local;
  std::string_view ns;
  // Start and empty: the attributes in source order, declarations included.
  std::span<const Attribute> attributes;

  bool is_element() const { return kind == Kind::start || kind == Kind::empty; }

  // The first attribute whose qualified name is exactly `qname`, or null.
  const Attribute* attribute(std::string_view qname) const {
    for (const Attribute& a : attributes) {
      if (a.name == qname) return &a;
    }
    return nullptr;
  }
};

}  // namespace orvel_xml

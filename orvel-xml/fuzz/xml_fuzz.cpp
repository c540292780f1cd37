// libFuzzer target for the XML reader and writer. Built and run by
// tools/fuzz-xml (clang, AddressSanitizer and UBSan), and for a few seconds by make test.
//
// The first input byte picks the reader options; the rest is the document.
// Beyond "no crash", each run checks the reader's promises: events tile the
// input, views lie inside it, depth and open elements agree, errors stay;
// and the writer's: what it writes reads back as the text it was given, less
// the characters XML cannot carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvel_xml/reader.h"
#include "orvel_xml/unescape.h"
#include "orvel_xml/writer.h"

namespace {

using orvel_xml::Kind;

// Traps rather than asserts, so the checks also hold in a build with NDEBUG, and libFuzzer takes
// the trap as a crash and keeps the input.
void require(bool ok) {
  if (!ok) __builtin_trap();
}

// An empty view passes wherever it points, since a default one has a null pointer that lies in no
// buffer.
bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void read_document(std::string_view xml, std::uint8_t flags) {
  orvel_xml::Options options;
  // Bit 4 is inverted: it turns the encoding check off. A first byte of 33 (1 + 32) gives
  // namespaces and skipping, with the encoding still checked.
  options.namespaces = flags & 1;
  options.decode_references = flags & 2;
  options.check_encoding = !(flags & 4);
  if (flags & 8) options.max_depth = 8;
  // Ten bytes get a limit of 6, so inputs of three bytes or more run into the size error.
  if (flags & 16) options.max_size = xml.size() / 2 + 1;
  const bool skipping = flags & 32;

  orvel_xml::Reader reader(xml, options);
  // A UTF-8 byte-order mark belongs to no event, so the first event then begins at byte 3.
  std::size_t expect = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t depth = 0;
  for (int i = 0;; ++i) {
    const auto& e = reader.next();
    if (e.kind == Kind::error) {
      require(reader.error().code != orvel_xml::Code::none);
      require(reader.error().offset <= xml.size());
      require(!reader.error().message.empty());
      require(reader.next().kind == Kind::error);
      return;
    }
    require(e.range.begin == expect);
    require(e.range.begin <= e.range.end && e.range.end <= xml.size());
    require(reader.offset() == e.range.end);
    if (e.kind == Kind::eof) {
      require(e.range.end == xml.size());
      // Input that ends inside open elements gives eof rather than an error, so depth may be above
      // 0 here.
      require(reader.open_elements().size() == depth && e.depth == depth);
      require(reader.next().kind == Kind::eof);
      return;
    }
    const std::string_view bytes = xml.substr(e.range.begin, e.range.size());
    require(inside(e.name, xml) && inside(e.prefix, xml) && inside(e.local, xml));
    // An end event carries its element's own depth, one less than the running count until its case
    // below lowers it. In <a><b/></a>, b has depth 1 and both tags of a have 0.
    if (e.kind != Kind::end) require(e.depth == depth);
    switch (e.kind) {
      case Kind::start:
      case Kind::empty:
        require(bytes.starts_with("<") && bytes.substr(1).starts_with(e.name));
        require(bytes.ends_with(e.kind == Kind::empty ? "/>" : ">"));
        for (const auto& a : e.attributes) {
          require(inside(a.name, bytes) && inside(a.value, bytes));
          require(a.value.find('<') == std::string_view::npos);
          if (options.namespaces && !a.prefix.empty()) require(!a.ns.empty());
        }
        if (options.namespaces && !e.prefix.empty()) require(!e.ns.empty());
        if (e.kind == Kind::start) {
          ++depth;
          require(reader.open_elements().size() == depth);
          // Skips on odd turns only, so one run mixes skipped and walked elements: in
          // <a><b>x</b></a>, a is walked at turn 0 and b skipped at turn 1.
          if (skipping && (i & 1)) {
            // Copied first, because e refers to the reader's event and skip() moves the reader on.
            const std::size_t begin = e.range.begin;
            const auto range = reader.skip();
            if (range) {
              require(range->begin == begin && range->end == reader.event().range.end);
              require(reader.event().kind == Kind::end);
              // The skip took in the matching end tag, so the count goes back, and expect is set
              // here because continue passes over the assignment at the loop's end.
              --depth;
              expect = range->end;
              continue;
            }
            const Kind k = reader.event().kind;
            require(k == Kind::error || k == Kind::eof);
            return;
          }
        }
        break;
      case Kind::end:
        require(depth > 0);
        --depth;
        require(e.depth == depth);
        // The element being closed is still listed during its end event, hence one more than
        // depth, with its name last.
        require(reader.open_elements().size() == depth + 1);
        require(reader.open_elements().back().name == e.name);
        break;
      case Kind::text:
        // Decoded text may differ from its bytes: a&amp;b is seven bytes but reads as a&b.
        if (!options.decode_references) require(e.text == bytes);
        require(!e.text.empty());
        break;
      case Kind::ref:
        require(bytes.starts_with("&") && bytes.ends_with(";"));
        break;
      case Kind::doctype:
        require(bytes.starts_with("<!DOCTYPE") && bytes.ends_with(">"));
        require(inside(e.text, bytes));
        break;
      case Kind::comment:
      case Kind::cdata:
      case Kind::pi:
      case Kind::decl:
        require(inside(e.text, bytes));
        break;
      default:
        break;
    }
    expect = e.range.end;
  }
}

// Writes the input as an attribute value and as text, reads it back.
void round_trip(std::string_view data) {
  std::string out;
  orvel_xml::Writer w(out);
  w.declaration();
  w.start("p:e");
  w.attribute("xmlns:p", "urn:p");
  w.attribute("p:v", data);
  w.text(data);
  w.end();
  std::string carried;
  // The text expected back: the input less the characters XML cannot carry.
  orvel_xml::append_clean(data, carried);

  orvel_xml::Options options;
  options.decode_references = true;
  orvel_xml::Reader reader(out, options);
  require(reader.next().kind == Kind::decl);
  const auto& start = reader.next();
  require(start.kind == Kind::start);
  // Attribute values stay raw even when references are decoded in text, so this one is unescaped
  // here. It is read before the next call to next(), which ends the event's validity.
  require(orvel_xml::unescape_strict(start.attribute("p:v")->value) == carried);
  std::string text;
  // The text may come in several pieces, or in none when nothing could be carried, so pieces are
  // joined until another kind of event arrives.
  const orvel_xml::Event* e;
  while ((e = &reader.next())->kind == Kind::text) text += e->text;
  require(e->kind == Kind::end);
  require(text == carried);
  require(reader.next().kind == Kind::eof);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there are no options to read; a single byte goes on with an empty
  // document.
  if (size == 0) return 0;
  const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
  read_document(xml, data[0]);
  round_trip(xml);
  (void)orvel_xml::unescape(xml);
  return 0;
}

/*
 * Produces XML text in two layers: functions that escape or filter a string, and a Writer that
 * puts tags around their results. append_escaped and append_clean share one scanner, walk, and
 * differ only in what they do with the bytes it singles out; markup_escaped has its own loop
 * because it can also let every byte through. The Writer appends straight to the caller's string
 * and keeps a stack of open names plus a flag for a start tag whose ">" is still owed. Whatever
 * writes content must settle that flag first.
 */
#include "orvel_xml/writer.h"

#include "orvel_base/utf8.h"
#include "orvel_xml/chars.h"

namespace orvel_xml {

namespace {

// Calls `plain(run)` for runs that need nothing and `marked(byte)` for each
// ASCII byte the escaping may change; drops what XML cannot carry.
template <class Plain, class Marked>
void walk(std::string_view text, Plain plain, Marked marked) {
  // Bytes from `run` up to `i` are accepted but not yet handed over, so a long clean stretch
  // reaches `plain` in one call.
  std::size_t run = 0;
  std::size_t i = 0;
  auto flush = [&](std::size_t upto) {
    if (upto > run) plain(text.substr(run, upto - run));
  };
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(text, i);
      if (d.length != 0 && is_xml_char(d.code)) {
        i += d.length;
        continue;
      }
      flush(i);
      // Skips a whole character XML refuses, or one byte where nothing decodes, so the loop always
      // advances: "a\xFFb" yields the runs "a" and "b".
      i += d.length ? d.length : 1;
      run = i;
      continue;
    }
    if (b >= 0x20 && b != '&' && b != '<' && b != '>' && b != '"' && b != '\'') {
      ++i;
      continue;
    }
    flush(i);
    marked(static_cast<char>(b));
    ++i;
    run = i;
  }
  flush(i);
}

// The entity reference a markup character is written as: "&", "<", ">", the
// double quote and, when asked, the apostrophe. Null for any other byte.
const char* reference(char c, bool apostrophe) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return apostrophe ? "&apos;" : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

void append_escaped(std::string_view text, std::string& out, bool attribute) {
  out.reserve(out.size() + text.size());
  walk(
      text, [&](std::string_view run) { out.append(run); },
      [&](char c) {
        if (const char* entity = reference(c, true)) {
          out.append(entity);
        } else if (c == '\t') {
          out.append(attribute ? "&#9;" : "\t");
        } else if (c == '\n') {
          out.append(attribute ? "&#10;" : "\n");
        } else if (c == '\r') {
          out.append(attribute ? "&#13;" : "\r");
        }  // another control character: dropped
      });
}

std::string escaped(std::string_view text, bool attribute) {
  std::string out;
  append_escaped(text, out, attribute);
  return out;
}

// With drop_unfit, "a\xFFb" keeps a U+FFFD between the letters, where append_escaped would give
// "ab". Without it nothing is decoded and bytes from 0x80 up are copied singly.
std::string markup_escaped(std::string_view text, MarkupEscape how) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80 && how.drop_unfit) {
      const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(text, i);
      if (d.length == 0) {
        orvel_base::utf8::append(out, 0xFFFD);
        ++i;
      } else {
        if (d.code != 0xFFFE && d.code != 0xFFFF) out.append(text.substr(i, d.length));
        i += d.length;
      }
      continue;
    }
    ++i;
    if (const char* entity = reference(static_cast<char>(b), how.apostrophe))
      out.append(entity);
    else if (!how.drop_unfit || b >= 0x20 || b == '\t' || b == '\n' || b == '\r')
      out.push_back(static_cast<char>(b));
  }
  return out;
}

// walk also singles out the markup characters; they pass the 0x20 test here and are written
// unescaped.
void append_clean(std::string_view text, std::string& out) {
  walk(
      text, [&](std::string_view run) { out.append(run); },
      [&](char c) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
          out.push_back(c);
        }
      });
}

void Writer::declaration(bool standalone) {
  out_.append(standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                         : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// The ">" is held back until content arrives so that end() can still choose "/>": start("a") then
// end() gives <a/>, while text("") between them gives <a></a>.
void Writer::close_start_tag() {
  if (in_start_tag_) {
    out_.push_back('>');
    in_start_tag_ = false;
  }
}

void Writer::start(std::string_view name) {
  close_start_tag();
  out_.push_back('<');
  out_.append(name);
  // Keeps its own copy of the name, since end() needs it after the caller's view may be gone.
  open_.emplace_back(name);
  in_start_tag_ = true;
}

void Writer::attribute(std::string_view name, std::string_view value) {
  if (!in_start_tag_) return;  // a caller's slip; never write a broken tag
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  append_escaped(value, out_, true);
  out_.push_back('"');
}

void Writer::text(std::string_view text) {
  close_start_tag();
  append_escaped(text, out_);
}

void Writer::raw(std::string_view bytes) {
  close_start_tag();
  out_.append(bytes);
}

void Writer::end() {
  if (open_.empty()) return;
  if (in_start_tag_) {
    out_.append("/>");
    in_start_tag_ = false;
  } else {
    out_.append("</");
    out_.append(open_.back());
    out_.push_back('>');
  }
  open_.pop_back();
}

// Ends because each end() pops one name; elements close innermost first.
void Writer::finish() {
  while (!open_.empty()) end();
}

}  // namespace orvel_xml

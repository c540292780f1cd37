/*
 * Turns the input into one event at a time: next finishes the work the last event left, looks at
 * the byte at pos_ and hands over to the method for that kind of content. That method scans the
 * bytes, has check_chars pass them, fills the shared event_ and leaves pos_ just after it. Start
 * tags push onto open_ and marks_, and end tags are matched against the top of open_. Faults go
 * through fail, which ends the reading, so a helper that returns false has already set the event
 * its caller returns.
 */
#include "orvel_xml/reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "orvel_base/utf8.h"
#include "orvel_xml/chars.h"
#include "orvel_xml/unescape.h"

namespace orvel_xml {

namespace {

// Byte classes. Bytes from 0x80 up may belong to names; whether they form
// UTF-8 is the encoding check's business.
constexpr std::uint8_t kNameStart = 1;
// Name-start bytes carry this bit too, so one test covers the rest of a name: '5' has this bit
// alone, 'a' has both.
constexpr std::uint8_t kNameChar = 2;
constexpr std::uint8_t kSpace = 4;
constexpr std::uint8_t kValueStop = 8;  // ends a run of plain attribute-value bytes

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    // The colon counts as a name byte, so a name with misplaced colons still scans as one piece;
    // scan_qname judges where the colons stand.
    const bool start =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
    const bool inner = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    t[c] = static_cast<std::uint8_t>((start ? kNameStart : 0) | (inner ? kNameChar : 0));
  }
  t[' '] = t['\t'] = t['\n'] = t['\r'] = kSpace;
  t['"'] = t['\''] = t['<'] = t['&'] = kValueStop;
  return t;
}

constexpr std::array<std::uint8_t, 256> kClass = make_classes();

// The cast matters where char is signed: a byte such as 0xC3 would otherwise become a negative
// index.
inline bool is(char c, std::uint8_t cls) { return kClass[static_cast<unsigned char>(c)] & cls; }

// A name for a message: long or binary names are cut short.
std::string shown(std::string_view name) {
  if (name.size() <= 60) return std::string(name);
  return std::string(name.substr(0, 60)) + "...";
}

// The first attribute that repeats an earlier one, by `key` (attributes the
// key gives nothing for take no part). Small tags are compared pairwise;
// large ones are sorted, so a hostile tag with many attributes costs n log n.
template <class KeyOf>
const Attribute* first_repeat(const std::vector<Attribute>& attrs,
                              std::vector<std::size_t>& scratch, KeyOf key_of) {
  const std::size_t n = attrs.size();
  if (n <= 16) {
    for (std::size_t i = 1; i < n; ++i) {
      const auto key = key_of(attrs[i]);
      if (!key) continue;
      for (std::size_t j = 0; j < i; ++j) {
        // An attribute without a key gives an empty optional, which cannot equal the engaged key,
        // so it needs no test of its own.
        if (key_of(attrs[j]) == key) return &attrs[i];
      }
    }
    return nullptr;
  }
  scratch.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (key_of(attrs[i])) scratch.push_back(i);
  }
  // Stability keeps equal keys in tag order, so the first of a run is the original and the later
  // ones are repeats. Otherwise the original itself could be reported.
  std::stable_sort(scratch.begin(), scratch.end(), [&](std::size_t a, std::size_t b) {
    return *key_of(attrs[a]) < *key_of(attrs[b]);
  });
  const Attribute* repeat = nullptr;
  for (std::size_t i = 1; i < scratch.size(); ++i) {
    // The sort loses the tag order, so the repeat with the lowest offset is picked, to agree with
    // the pairwise branch. Keys a, b, b, a at indexes 0 to 3 sort to 0, 3, 1, 2; the repeats are 3
    // and 2, and 2 is returned.
    if (*key_of(attrs[scratch[i - 1]]) == *key_of(attrs[scratch[i]]) &&
        (!repeat || attrs[scratch[i]].offset < repeat->offset)) {
      repeat = &attrs[scratch[i]];
    }
  }
  return repeat;
}

using NameKey = std::optional<std::pair<std::string_view, std::string_view>>;

// Writes at least four digits and drops zeros above them: 0x1 gives U+0001 and 0x1FFFE gives
// U+1FFFE. Starting at shift 20 leaves room for six digits, enough for the last code point,
// 0x10FFFF.
std::string hex_code(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const unsigned d = (c >> shift) & 0xF;
    if (d || !digits.empty() || shift < 16) digits.push_back(kDigits[d]);
  }
  return "U+" + digits;
}

}  // namespace

Reader::Reader(std::string_view input, Options options) : in_(input), options_(options) {
  // Offsets still count from the start of the input, so the first event after the mark begins at
  // 3.
  if (in_.size() >= 3 && in_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

// Replaces the whole event, so nothing a method had half filled shows through, and sets done_ so
// that next keeps returning it. open_ is left as it was, which lets a caller still see the
// elements around the fault.
const Event& Reader::fail(Code code, std::size_t offset, std::string message) {
  error_ = Error{code, offset, std::move(message)};
  event_ = Event{};
  event_.kind = Kind::error;
  event_.range = {offset, offset};
  event_.depth = open_.size();
  done_ = true;
  return event_;
}

// Runs when the next event is asked for, not when the end or empty event is made, so that lookup
// and open_elements still see the closing element during its own event. The top of marks_ belongs
// to the top of open_, so the two are popped together.
void Reader::settle() {
  if (pending_ == Pending::close) {
    ns_.release(marks_.back());
    marks_.pop_back();
    open_.pop_back();
  } else if (pending_ == Pending::release) {
    ns_.release(pending_mark_);
  }
  pending_ = Pending::none;
}

const Event& Reader::next() {
  if (done_) return event_;
  // Must come before the depth is read below, or the element just closed would still count as
  // open, and before a new tag takes its namespace mark.
  settle();
  if (!started_) {
    started_ = true;
    if (in_.size() > options_.max_size) {
      return fail(Code::too_large, options_.max_size,
                  "the input is " + std::to_string(in_.size()) + " bytes, more than the limit of " +
                      std::to_string(options_.max_size));
    }
    if (pos_ == 0 && in_.size() >= 2 &&
        ((in_[0] == '\xFF' && in_[1] == '\xFE') || (in_[0] == '\xFE' && in_[1] == '\xFF'))) {
      return fail(Code::utf16, 0, "the input is UTF-16; only UTF-8 is read");
    }
  }
  // The one Event is reused, and fields that the next kind of event does not set would otherwise
  // keep the last one's values.
  event_.attributes = {};
  event_.prefix = event_.local = event_.ns = event_.name = event_.text = {};
  if (pos_ >= in_.size()) {
    event_.kind = Kind::eof;
    event_.range = {in_.size(), in_.size()};
    event_.depth = open_.size();
    done_ = true;
    return event_;
  }
  event_.depth = open_.size();
  if (in_[pos_] == '<') return read_markup();
  // With decode_references on, a leading "&" is part of the text and read_text decodes it.
  if (in_[pos_] == '&' && !options_.decode_references) return read_ref();
  return read_text();
}

// The first "<" at or after `from`. The last answer is kept: it holds for
// every position between where that search began and the "<" it found, so
// text broken up by many references is scanned once.
std::size_t Reader::next_lt(std::size_t from) {
  // In "a&amp;b<" a search from 0 finds the "<" at 7, and calls from 1 or 6 then return 7 without
  // scanning. lt_from_ starts as npos, so the first call does search.
  if (lt_from_ <= from && from <= lt_) return lt_;
  lt_from_ = from;
  const void* hit = std::memchr(in_.data() + from, '<', in_.size() - from);
  lt_ = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in_.data()) : in_.size();
  return lt_;
}

// An end equal to `from` means no name starts there. In a:b:c the end lies after c, colon is the
// offset of the first colon, and qualified turns false at the second.
Reader::Name Reader::scan_qname(std::size_t from) const {
  Name name{from, std::string_view::npos, true};
  if (from >= in_.size() || !is(in_[from], kNameStart)) return name;
  std::size_t p = from;
  do {
    if (in_[p] == ':') {
      if (name.colon == std::string_view::npos) {
        name.colon = p;
      } else {
        name.qualified = false;
      }
    }
    ++p;
  } while (p < in_.size() && is(in_[p], kNameChar));
  name.end = p;
  // Catches :b and a: as well. With no colon, npos + 1 wraps to 0, which p cannot equal because it
  // has moved past at least one byte.
  if (name.colon == from || name.colon + 1 == p) name.qualified = false;
  return name;
}

// Returns `from` itself when no name starts there, which the callers test for. It serves where
// colons need no judging, as in an end tag, whose whole name is compared with the start tag's.
std::size_t Reader::scan_name(std::size_t from) const {
  if (from >= in_.size() || !is(in_[from], kNameStart)) return from;
  std::size_t p = from + 1;
  while (p < in_.size() && is(in_[p], kNameChar)) ++p;
  return p;
}

// The end of the reference that starts at in_[at] == '&' (just after its
// ";"), or 0 when no well-formed reference starts there before `limit`.
std::size_t Reader::scan_ref(std::size_t at, std::size_t limit) const {
  std::size_t p = at + 1;
  if (p < limit && in_[p] == '#') {
    ++p;
    const bool hex = p < limit && in_[p] == 'x';
    if (hex) ++p;
    const std::size_t digits = p;
    while (p < limit && (hex ? std::isxdigit(static_cast<unsigned char>(in_[p]))
                             : (in_[p] >= '0' && in_[p] <= '9'))) {
      ++p;
    }
    // Refuses &#; and &#x;, which have no digits.
    if (p == digits) return 0;
  } else {
    const std::size_t name = scan_name(p);
    if (name == p || name > limit) return 0;
    p = name;
  }
  if (p >= limit || in_[p] != ';') return 0;
  return p + 1;
}

// The encoding is checked ahead in large chunks rather than event by event;
// the first fault found is remembered and reported when an event reaches it,
// so every event wholly before it is still handed out.
bool Reader::check_chars(std::size_t begin, std::size_t end) {
  if (!options_.check_encoding) return true;
  if (end > checked_) {
    // If the first event ends at byte 100, the scan still runs to 65536, and later events ending
    // by there cost no more than the comparison with bad_at_ below. An event longer than a chunk
    // stretches the scan to its own end.
    std::size_t upto = std::max(end, checked_ + kCheckChunk);
    if (upto >= in_.size()) {
      upto = in_.size();
    } else {
      // Do not cut a UTF-8 sequence in two.
      while (upto < in_.size() && (static_cast<unsigned char>(in_[upto]) & 0xC0) == 0x80) ++upto;
    }
    const std::size_t bad = first_bad_char(in_.substr(checked_, upto - checked_));
    if (bad != std::string_view::npos) {
      bad_at_ = checked_ + bad;
      // Marking everything as checked stops further scans: nothing after the first fault can be
      // handed out, so it need not be looked at.
      checked_ = in_.size();
    } else {
      checked_ = upto;
    }
  }
  // bad_at_ is npos until a fault is found, so this also passes when there is none.
  if (bad_at_ < begin || bad_at_ >= end) return true;
  // A nonzero length means that the bytes do decode and it is the character itself that XML
  // excludes.
  const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(in_, bad_at_);
  if (d.length == 0) {
    fail(Code::bad_encoding, bad_at_, "bytes that are not UTF-8");
  } else {
    fail(Code::bad_character, bad_at_, "character " + hex_code(d.code) + " is not allowed in XML");
  }
  return false;
}

const Event& Reader::read_ref() {
  const std::size_t at = pos_;
  const std::size_t end = scan_ref(at, in_.size());
  if (end == 0) {
    return fail(Code::bad_reference, at, "\"&\" does not start a reference such as &amp; or &#38;");
  }
  if (!check_chars(at, end)) return event_;
  event_.kind = Kind::ref;
  event_.range = {at, end};
  // Leaves out the "&" and the ";": &amp; at 0 ends at 5, so the 3 bytes from 1 are taken.
  event_.name = in_.substr(at + 1, end - at - 2);
  if (const auto code = decode_reference(event_.name)) {
    buffer_.clear();
    orvel_base::utf8::append(buffer_, *code);
    // This views buffer_, so the text holds until a later event writes there; a caller that needs
    // it longer must copy it.
    event_.text = buffer_;
  } else {
    // A reference that gives no character is no fault: its text is the reference as written, and
    // the caller can go by the name.
    event_.text = in_.substr(at, end - at);
  }
  pos_ = end;
  return event_;
}

// Text without references is a view into the input and costs no copy. At the first reference to
// decode, everything since begin moves to buffer_: a&amp;b is gathered as a, then &, then b, while
// the range still covers the seven raw bytes.
const Event& Reader::read_text() {
  const std::size_t begin = pos_;
  bool decoded = false;
  for (;;) {
    const std::size_t lt = next_lt(pos_);
    const void* hit = std::memchr(in_.data() + pos_, '&', lt - pos_);
    if (!hit) {
      if (decoded) buffer_.append(in_.substr(pos_, lt - pos_));
      pos_ = lt;
      break;
    }
    const std::size_t amp = static_cast<const char*>(hit) - in_.data();
    if (!options_.decode_references) {
      // Ends the text before the "&", which the next call reads as an event of its own. The text
      // cannot be empty, since next sends a leading "&" to read_ref in this mode.
      pos_ = amp;
      break;
    }
    if (!decoded) {
      buffer_.assign(in_.substr(begin, amp - begin));
      decoded = true;
    } else {
      buffer_.append(in_.substr(pos_, amp - pos_));
    }
    // The limit is the next "<", so a reference must be complete before any markup starts.
    const std::size_t end = scan_ref(amp, lt);
    if (end == 0) {
      return fail(Code::bad_reference, amp,
                  "\"&\" does not start a reference such as &amp; or &#38;");
    }
    const std::string_view name = in_.substr(amp + 1, end - amp - 2);
    if (const auto code = decode_reference(name)) {
      orvel_base::utf8::append(buffer_, *code);
    } else {
      buffer_.append(in_.substr(amp, end - amp));
    }
    pos_ = end;
  }
  if (!check_chars(begin, pos_)) return event_;
  event_.kind = Kind::text;
  event_.range = {begin, pos_};
  event_.text = decoded ? std::string_view(buffer_) : in_.substr(begin, pos_ - begin);
  return event_;
}

const Event& Reader::read_markup() {
  const std::size_t at = pos_;
  if (at + 1 >= in_.size())
    return fail(Code::unterminated_tag, at, "\"<\" at the end of the input");
  switch (in_[at + 1]) {
    case '/':
      return read_end();
    case '?':
      return read_pi();
    case '!':
      return read_bang();
    default:
      return read_start();
  }
}

// Compares names as written, so it works with namespaces off too; the same attribute under two
// prefixes is left to resolve_attributes.
bool Reader::check_duplicates(std::string_view tag) {
  if (attrs_.size() < 2) return true;
  const Attribute* twice = first_repeat(attrs_, scratch_, [](const Attribute& a) {
    return NameKey(std::pair(a.name, std::string_view()));
  });
  if (!twice) return true;
  fail(Code::duplicate_attribute, twice->offset,
       "attribute " + shown(twice->name) + " appears twice in <" + shown(tag) + ">");
  return false;
}

// Scans to the end of the tag before it changes pos_, open_ or marks_. A syntax fault anywhere in
// the tag is therefore reported ahead of an encoding, depth or namespace fault in it.
const Event& Reader::read_start() {
  const std::size_t begin = pos_;
  const Name scanned = scan_qname(begin + 1);
  const std::size_t name_end = scanned.end;
  if (name_end == begin + 1) {
    return fail(Code::bad_name, begin + 1, "\"<\" is not followed by an element name");
  }
  const std::string_view name = in_.substr(begin + 1, name_end - begin - 1);
  attrs_.clear();
  unqualified_attr_ = std::string_view::npos;
  std::size_t p = name_end;
  bool empty = false;
  for (;;) {
    // Kept to tell whether white space came before an attribute: in <a b="1"c="2"> p has not moved
    // when c is reached, and the tag is refused.
    const std::size_t before_space = p;
    while (p < in_.size() && is(in_[p], kSpace)) ++p;
    if (p >= in_.size()) {
      return fail(Code::unterminated_tag, begin, "the tag <" + shown(name) + " never closes");
    }
    if (in_[p] == '>') {
      ++p;
      break;
    }
    if (in_[p] == '/') {
      if (p + 1 >= in_.size()) {
        return fail(Code::unterminated_tag, begin, "the tag <" + shown(name) + " never closes");
      }
      if (in_[p + 1] != '>') return fail(Code::bad_tag, p, "\"/\" is not followed by \">\"");
      p += 2;
      empty = true;
      break;
    }
    const Name attr = scan_qname(p);
    const std::size_t attr_end = attr.end;
    if (attr_end == p) {
      return fail(Code::bad_attribute, p,
                  "unexpected character in the tag <" + shown(name) +
                      ">, where an attribute "
                      "name or the end of the tag should be");
    }
    if (p == before_space) {
      return fail(Code::bad_attribute, p,
                  "attributes in <" + shown(name) + "> must be separated by white space");
    }
    // Tested before the attribute is stored, so a tag with exactly max_attributes passes and the
    // next attribute fails.
    if (attrs_.size() >= options_.max_attributes) {
      return fail(Code::too_many_attributes, p,
                  "<" + shown(name) + "> has more attributes than the limit of " +
                      std::to_string(options_.max_attributes));
    }
    Attribute a;
    a.name = in_.substr(p, attr_end - p);
    a.offset = p;
    p = attr_end;
    while (p < in_.size() && is(in_[p], kSpace)) ++p;
    if (p >= in_.size()) {
      return fail(Code::unterminated_tag, begin, "the tag <" + shown(name) + " never closes");
    }
    if (in_[p] != '=') {
      return fail(Code::bad_attribute, p, "attribute " + shown(a.name) + " has no \"=\" and value");
    }
    ++p;
    while (p < in_.size() && is(in_[p], kSpace)) ++p;
    if (p >= in_.size()) {
      return fail(Code::unterminated_tag, begin, "the tag <" + shown(name) + " never closes");
    }
    if (in_[p] != '"' && in_[p] != '\'') {
      return fail(Code::bad_attribute, p,
                  "the value of attribute " + shown(a.name) + " is not in quotes");
    }
    a.quote = in_[p];
    std::size_t q = p + 1;
    // Jumps from one stop byte to the next. In "it's" the apostrophe stops the run, is not the
    // opening quote and is stepped over; the second double quote ends the value.
    for (;;) {
      while (q < in_.size() && !is(in_[q], kValueStop)) ++q;
      if (q >= in_.size()) {
        return fail(Code::bad_attribute, p,
                    "the value of attribute " + shown(a.name) + " never closes");
      }
      if (in_[q] == a.quote) break;
      if (in_[q] == '<') {
        return fail(Code::lt_in_attribute, q, "\"<\" in the value of attribute " + shown(a.name));
      }
      if (in_[q] == '&') {
        // The form is checked but nothing is decoded: a.value keeps its references as written.
        const std::size_t after = scan_ref(q, in_.size());
        if (after == 0) {
          return fail(Code::bad_reference, q,
                      "\"&\" in the value of attribute " + shown(a.name) +
                          " does not start a reference such as &amp; or &#38;");
        }
        q = after;
      } else {
        ++q;  // the other quote character
      }
    }
    const std::size_t value_end = q;
    a.value = in_.substr(p + 1, value_end - p - 1);
    // Splits at the first colon: for w:val at offset 10 the colon is at 11 and the end at 15, so
    // the prefix is 1 byte from 10 and the local name 3 bytes from 12.
    if (attr.colon != std::string_view::npos) {
      a.prefix = in_.substr(a.offset, attr.colon - a.offset);
      a.local = in_.substr(attr.colon + 1, attr_end - attr.colon - 1);
    } else {
      a.local = a.name;
    }
    // Noted here and reported by resolve_attributes, because such a name is a fault only when
    // namespaces are on.
    if (!attr.qualified && unqualified_attr_ == std::string_view::npos) {
      unqualified_attr_ = attrs_.size();
    }
    attrs_.push_back(a);
    p = value_end + 1;
  }
  // The order of the checks below is the order a checker of a part reads
  // an element in: how deep it lies, its name, then its attributes.
  if (!check_chars(begin, p)) return event_;
  // Empty elements count as well: with a limit of 2 and two elements open, even <c/> is refused.
  if (open_.size() >= options_.max_depth) {
    return fail(Code::too_deep, begin,
                "elements nest deeper than the limit of " + std::to_string(options_.max_depth));
  }
  event_.kind = empty ? Kind::empty : Kind::start;
  event_.range = {begin, p};
  event_.name = name;
  if (scanned.colon != std::string_view::npos) {
    event_.prefix = in_.substr(begin + 1, scanned.colon - begin - 1);
    event_.local = in_.substr(scanned.colon + 1, name_end - scanned.colon - 1);
  } else {
    event_.local = name;
  }
  // Taken before resolve_element binds anything, so releasing to it drops exactly the bindings
  // this tag makes.
  const std::size_t mark = ns_.mark();
  if (options_.namespaces && !resolve_element(begin, scanned.qualified)) return event_;
  if (!check_duplicates(name)) return event_;
  if (options_.namespaces && !resolve_attributes()) return event_;
  event_.attributes = attrs_;
  pos_ = p;
  // An empty element never enters open_, so its mark is held apart until settle releases it. A
  // start tag is pushed after its depth was set, so that depth counts just the elements around it.
  if (empty) {
    pending_ = Pending::release;
    pending_mark_ = mark;
  } else {
    open_.push_back({name, event_.prefix, event_.local, event_.ns, begin});
    marks_.push_back(mark);
  }
  return event_;
}

// Binds the tag's declarations and resolves the element's prefix, with the
// checks of XML namespaces.
bool Reader::resolve_element(std::size_t begin, bool qualified) {
  // All declarations are bound before the element's prefix is looked up, since a tag may use a
  // prefix it declares itself, whatever the order of its attributes.
  for (const Attribute& a : attrs_) {
    const bool default_ns = a.name == "xmlns";
    if (!default_ns && a.prefix != "xmlns") continue;
    const std::string_view prefix = default_ns ? std::string_view() : a.local;
    std::string decoded;
    const bool has_ref = a.value.find('&') != std::string_view::npos;
    if (has_ref) decoded = unescape(a.value);
    const std::string_view uri = has_ref ? std::string_view(decoded) : a.value;
    std::string fault;
    if (!default_ns && prefix.empty()) {
      fault = "\"xmlns:\" names no prefix";
    } else if (prefix == "xmlns") {
      // Fails when just one side holds: xml bound to another URI, or another prefix bound to the
      // xml URI. Declaring xml with its own URI passes.
      fault = "the prefix xmlns cannot be declared";
    } else if ((prefix == "xml") != (uri == kXmlNamespace)) {
      fault = "the prefix xml and its namespace belong only to each other";
    } else if (uri == kXmlnsNamespace) {
      // An empty URI is let through for the default namespace, where it undeclares the outer one.
      fault = "the xmlns namespace cannot be bound";
    } else if (!default_ns && uri.empty()) {
      fault = "the prefix " + shown(prefix) + " is bound to an empty namespace";
    }
    if (!fault.empty()) {
      fail(Code::bad_namespace, a.offset, fault);
      return false;
    }
    // uri may view decoded, so the checks above must be finished before the string is moved away.
    if (has_ref) {
      ns_.bind_owned(prefix, std::move(decoded));
    } else {
      ns_.bind(prefix, uri);
    }
  }
  if (!qualified) {
    fail(Code::bad_name, begin + 1, shown(event_.name) + " is not a valid qualified name");
    return false;
  }
  // No prefix here means no colon, as a name such as :b was refused just above. Without a default
  // declaration the element's namespace is left empty.
  if (event_.prefix.empty()) {
    event_.ns = ns_.lookup("").value_or(std::string_view());
  } else if (const auto uri = ns_.lookup(event_.prefix)) {
    event_.ns = *uri;
  } else {
    fail(Code::undeclared_prefix, begin + 1,
         "the prefix " + shown(event_.prefix) + " of <" + shown(event_.name) + "> is not declared");
    return false;
  }
  return true;
}

// Resolves the attributes' prefixes once the element's are bound.
bool Reader::resolve_attributes() {
  std::size_t prefixed = 0;
  for (std::size_t i = 0; i < attrs_.size(); ++i) {
    Attribute& a = attrs_[i];
    // A default declaration has no prefix to look up, so it gets its namespace directly and does
    // not count as prefixed.
    if (a.prefix.empty() && a.name == "xmlns") {
      a.ns = kXmlnsNamespace;
      continue;
    }
    if (i == unqualified_attr_) {
      fail(Code::bad_name, a.offset, shown(a.name) + " is not a valid qualified name");
      return false;
    }
    // The default namespace does not apply to attributes, so one without a prefix keeps an empty
    // namespace.
    if (a.prefix.empty()) continue;
    const auto uri = ns_.lookup(a.prefix);
    if (!uri) {
      fail(Code::undeclared_prefix, a.offset,
           "the prefix " + shown(a.prefix) + " of attribute " + shown(a.name) + " is not declared");
      return false;
    }
    a.ns = *uri;
    ++prefixed;
  }
  // Two prefixed attributes may still name one attribute through two
  // prefixes bound to the same namespace.
  if (prefixed >= 2) {
    const Attribute* twice = first_repeat(attrs_, scratch_, [](const Attribute& a) {
      return a.prefix.empty() ? NameKey() : NameKey(std::pair(a.ns, a.local));
    });
    if (twice) {
      fail(Code::duplicate_attribute, twice->offset,
           "attribute " + shown(twice->name) + " names the same attribute as an earlier one");
      return false;
    }
  }
  return true;
}

const Event& Reader::read_end() {
  const std::size_t begin = pos_;
  const std::size_t name_end = scan_name(begin + 2);
  if (name_end == begin + 2) {
    if (name_end >= in_.size()) {
      return fail(Code::unterminated_tag, begin, "an end tag never closes");
    }
    return fail(Code::bad_name, begin + 2, "\"</\" is not followed by an element name");
  }
  const std::string_view name = in_.substr(begin + 2, name_end - begin - 2);
  std::size_t p = name_end;
  while (p < in_.size() && is(in_[p], kSpace)) ++p;
  if (p >= in_.size()) {
    return fail(Code::unterminated_tag, begin, "the end tag </" + shown(name) + " never closes");
  }
  if (in_[p] != '>')
    return fail(Code::bad_tag, p, "the end tag </" + shown(name) + " has more in it than a name");
  ++p;
  if (!check_chars(begin, p)) return event_;
  if (open_.empty()) {
    return fail(Code::unmatched_end_tag, begin,
                "the end tag </" + shown(name) + "> closes no open element");
  }
  const OpenElement& open = open_.back();
  // The names must match as written; another prefix for the same namespace does not close the
  // element.
  if (name != open.name) {
    return fail(Code::mismatched_end_tag, begin,
                "the end tag </" + shown(name) + "> does not match <" + shown(open.name) +
                    "> opened at byte " + std::to_string(open.begin));
  }
  event_.kind = Kind::end;
  event_.range = {begin, p};
  // The element is still in open_, so one is taken off to give the end event the same depth as its
  // start event, which skip relies on.
  event_.depth = open_.size() - 1;
  event_.name = open.name;
  event_.prefix = open.prefix;
  event_.local = open.local;
  event_.ns = open.ns;
  // The element and its bindings stay until settle, since event_.ns may view a URI those bindings
  // own.
  pending_ = Pending::close;
  pos_ = p;
  return event_;
}

const Event& Reader::read_pi() {
  const std::size_t begin = pos_;
  const std::size_t target_end = scan_name(begin + 2);
  // The search starts after "<?", so the "?" of "<?>" is not taken for the closing one too.
  const std::size_t close = in_.find("?>", begin + 2);
  if (close == std::string_view::npos) {
    return fail(Code::unterminated_pi, begin, "a processing instruction never closes");
  }
  if (target_end == begin + 2 || target_end > close) {
    return fail(Code::bad_name, begin + 2, "\"<?\" is not followed by a target name");
  }
  std::size_t content = target_end;
  if (content < close && !is(in_[content], kSpace)) {
    return fail(Code::bad_name, content,
                "a processing instruction's target has a character "
                "names may not hold");
  }
  while (content < close && is(in_[content], kSpace)) ++content;
  if (!check_chars(begin, close + 2)) return event_;
  event_.name = in_.substr(begin + 2, target_end - begin - 2);
  // The exact target xml makes a declaration wherever it stands in the input; other targets, XML
  // in capitals included, are plain instructions.
  event_.kind = event_.name == "xml" ? Kind::decl : Kind::pi;
  event_.range = {begin, close + 2};
  event_.text = in_.substr(content, close - content);
  pos_ = close + 2;
  return event_;
}

const Event& Reader::read_bang() {
  const std::size_t begin = pos_;
  const std::string_view rest = in_.substr(begin);
  if (rest.starts_with("<!--")) {
    // The first "--" after the opening must be the one that closes. "<!---->" gives an empty text,
    // while "<!--a--->" fails because its first "--" is followed by another dash.
    const std::size_t dashes = in_.find("--", begin + 4);
    if (dashes == std::string_view::npos || dashes + 2 >= in_.size()) {
      return fail(Code::unterminated_comment, begin, "a comment never closes");
    }
    if (in_[dashes + 2] != '>') return fail(Code::bad_comment, dashes, "\"--\" inside a comment");
    if (!check_chars(begin, dashes + 3)) return event_;
    event_.kind = Kind::comment;
    event_.range = {begin, dashes + 3};
    event_.text = in_.substr(begin + 4, dashes - begin - 4);
    pos_ = dashes + 3;
    return event_;
  }
  if (rest.starts_with("<![CDATA[")) {
    const std::size_t close = in_.find("]]>", begin + 9);
    if (close == std::string_view::npos) {
      return fail(Code::unterminated_cdata, begin, "a CDATA section never closes");
    }
    if (!check_chars(begin, close + 3)) return event_;
    event_.kind = Kind::cdata;
    event_.range = {begin, close + 3};
    // The content is handed out as written: an "&" in it starts no reference.
    event_.text = in_.substr(begin + 9, close - begin - 9);
    pos_ = close + 3;
    return event_;
  }
  if (rest.starts_with("<!DOCTYPE")) return read_doctype();
  // Both openers are nine bytes long, so a shorter rest such as "<!DOC" is reported as cut off and
  // not as unknown markup. The comment opener needs its own test for "<!-".
  if (rest.size() < 9 && (std::string_view("<!DOCTYPE").starts_with(rest) ||
                          std::string_view("<![CDATA[").starts_with(rest) || rest == "<!-")) {
    return fail(Code::bad_markup, begin, "markup is cut off by the end of the input");
  }
  return fail(Code::bad_markup, begin, "\"<!\" starts no comment, CDATA section or DOCTYPE");
}

// Finds the DOCTYPE's closing ">" without interpreting anything: quoted
// literals, comments and PIs in the internal subset are stepped over so that
// a ">" or "]" inside them does not end it.
const Event& Reader::read_doctype() {
  const std::size_t begin = pos_;
  std::size_t p = begin + 9;
  if (p >= in_.size() || !is(in_[p], kSpace)) {
    if (p >= in_.size()) return fail(Code::unterminated_doctype, begin, "a DOCTYPE never closes");
    return fail(Code::bad_markup, p, "\"<!DOCTYPE\" is not followed by white space");
  }
  while (p < in_.size() && is(in_[p], kSpace)) ++p;
  const std::size_t content = p;
  bool subset = false;
  auto unterminated = [&]() -> const Event& {
    return fail(Code::unterminated_doctype, begin, "a DOCTYPE never closes");
  };
  while (p < in_.size()) {
    const char c = in_[p];
    if (c == '"' || c == '\'') {
      const std::size_t close = in_.find(c, p + 1);
      if (close == std::string_view::npos) return unterminated();
      // In <!DOCTYPE a [<!ENTITY b "]>">]> this steps over the quoted "]>", and the later "]" and
      // ">" end the subset and the DOCTYPE.
      p = close + 1;
    } else if (subset && in_.substr(p).starts_with("<!--")) {
      // Stepping over the comment whole also keeps an apostrophe in it, as in "don't", from being
      // taken for the start of a literal.
      const std::size_t close = in_.find("-->", p + 4);
      if (close == std::string_view::npos) return unterminated();
      p = close + 3;
    } else if (subset && in_.substr(p).starts_with("<?")) {
      const std::size_t close = in_.find("?>", p + 2);
      if (close == std::string_view::npos) return unterminated();
      p = close + 2;
    } else if (c == '[' && !subset) {
      subset = true;
      ++p;
    } else if (c == ']' && subset) {
      subset = false;
      ++p;
    } else if (c == '>' && !subset) {
      if (!check_chars(begin, p + 1)) return event_;
      event_.kind = Kind::doctype;
      event_.range = {begin, p + 1};
      event_.text = in_.substr(content, p - content);
      pos_ = p + 1;
      return event_;
    } else {
      // This also passes a ">" inside the subset, which ends a declaration there and not the
      // DOCTYPE.
      ++p;
    }
  }
  return unterminated();
}

std::optional<std::string_view> Reader::lookup(std::string_view prefix) const {
  return ns_.lookup(prefix);
}

std::optional<Range> Reader::skip() {
  if (event_.kind == Kind::empty) return event_.range;
  if (event_.kind != Kind::start) return std::nullopt;
  // Begin and depth are copied because next overwrites event_.
  const std::size_t begin = event_.range.begin;
  const std::size_t depth = event_.depth;
  for (;;) {
    const Event& e = next();
    if (e.kind == Kind::error || e.kind == Kind::eof) return std::nullopt;
    // Depth tells the matching end tag from those of nested elements with the same name: in
    // <a><a></a></a> read from the outer start at depth 0, the first end has depth 1 and is passed
    // over.
    if (e.kind == Kind::end && e.depth == depth) return Range{begin, e.range.end};
  }
}

}  // namespace orvel_xml

/*
 * Streams one add-in XML part through the reader and stops at the first broken rule. The part name
 * picks one of three rule sets, and size and encoding are tested before parsing begins. Start and
 * empty tags go to one element handler, which tracks the root, the nesting depth and an open
 * snapshot, and passes relationships, references and snapshots on to their own attribute rules.
 * Success is returned only at the end of input, because the root must have closed and an add-in
 * part must have shown a store reference by then.
 */
#include "docx_package/webext.h"

#include <algorithm>
#include <string>

#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace {

// 24 * 1024 * 1024. A part of exactly this size still passes.
constexpr std::size_t kMaxBytes = 25'165'824;
constexpr std::string_view kTaskpaneRels = "word/webextensions/_rels/taskpanes.xml.rels";
constexpr std::string_view kTaskpanes = "word/webextensions/taskpanes.xml";
constexpr std::string_view kAddinType =
    "http://schemas.microsoft.com/office/2011/relationships/webextension";

enum class PartKind { taskpane_rels, taskpanes, addin };

// Cuts at the last colon, so "we:reference" and "reference" compare equal whatever the prefix is
// bound to. The result is a view into the caller's text.
std::string_view local_of(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Also true for empty text. Only the four XML white-space characters count, so a no-break space is
// content.
bool only_blanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// "word/webextensions/webextension" + one or more digits + ".xml".
bool addin_part_name(std::string_view name) {
  constexpr std::string_view kStem = "word/webextensions/webextension";
  if (!name.starts_with(kStem) || !name.ends_with(".xml")) return false;
  // The 4 is the length of ".xml". The stem holds no dot, so stem and suffix cannot overlap and
  // the subtraction cannot wrap.
  const std::string_view digits = name.substr(kStem.size(), name.size() - kStem.size() - 4);
  return !digits.empty() &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A start or empty tag as the rules see it: its name, and its attributes
// or the fact that they could not be parsed.
struct Tag {
  std::string_view name;
  const orvel_xml::Event* event = nullptr;  // null: malformed attributes
};

// Holds the state of one pass. run() does not reset it, so each part needs a new object.
class Check {
 public:
  explicit Check(PartKind kind) : kind_(kind) {}

  orvel_base::Status run(std::string_view text);

 private:
  orvel_base::Status element(const Tag& tag, bool start);
  orvel_base::Status relationship(const Tag& tag);
  orvel_base::Status reference(const Tag& tag);
  orvel_base::Status snapshot(const Tag& tag);

  PartKind kind_;
  bool root_seen_ = false;
  // Elements open now, the root included. An empty tag does not raise it.
  std::size_t depth_ = 0;
  bool in_snapshot_ = false;
  // Counts reference elements at any depth below the root; the end-of-input test needs at least
  // one in an add-in part.
  std::size_t references_ = 0;
};

orvel_base::Status refuse(std::string_view message) {
  return orvel_base::fail(std::string(message));
}

// The tag a reader fault over its attributes stands in (the reader refuses
// such a tag whole), so the rules can still name the element.
std::optional<std::string_view> tag_with_bad_attributes(const orvel_xml::Reader& reader) {
  using orvel_xml::Code;
  const Code code = reader.error().code;
  if (code != Code::bad_attribute && code != Code::duplicate_attribute &&
      code != Code::lt_in_attribute)
    return std::nullopt;
  const std::string_view input = reader.input();
  const std::size_t offset = reader.error().offset;
  // With offset 0, offset - 1 would wrap to the largest value and rfind would search the whole
  // input.
  if (offset == 0) return std::nullopt;
  // An attribute value holds no "<" before the fault, so the last one
  // before it opens the tag.
  const std::size_t lt = input.rfind('<', offset - 1);
  if (lt == std::string_view::npos) return std::nullopt;
  // The name runs to white space, "/" or ">", so the tag <we:snapshot a=1> gives "we:snapshot".
  std::size_t end = lt + 1;
  while (end < input.size() && input[end] != ' ' && input[end] != '\t' && input[end] != '\n' &&
         input[end] != '\r' && input[end] != '/' && input[end] != '>')
    ++end;
  return input.substr(lt + 1, end - lt - 1);
}

orvel_base::Status Check::run(std::string_view text) {
  using orvel_xml::Kind;
  orvel_xml::Options options;
  // The rules work on raw names, and snapshot() expects to find xmlns declarations among the
  // attributes.
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case Kind::error: {
        if (reader.error().code == orvel_xml::Code::unmatched_end_tag)
          return refuse("add-in XML has an unmatched closing element");
        // The element rules go first so that a bad tag in a forbidden place gets the more exact
        // message. If they accept it, the part still fails just below.
        if (auto name = tag_with_bad_attributes(reader)) {
          if (auto status = element(Tag{*name, nullptr}, false); !status) return status;
        }
        return refuse("add-in XML is not well formed");
      }
      case Kind::start:
      case Kind::empty:
        if (auto status = element(Tag{e.name, &e}, e.kind == Kind::start); !status) return status;
        break;
      case Kind::end:
        if (depth_ == 0) return refuse("add-in XML has an unmatched closing element");
        in_snapshot_ = false;  // nothing opens inside a snapshot, so this closes it
        --depth_;
        break;
      case Kind::text:
        // Blank text may surround the root or sit in a snapshot. Text inside other elements passes
        // unread.
        if ((depth_ == 0 || in_snapshot_) && !only_blanks(e.text))
          return refuse("add-in XML contains unexpected text or a non-empty snapshot");
        break;
      case Kind::ref:
        // There is no test for blanks here: even a reference that stands for a space counts as
        // content.
        if (depth_ == 0 || in_snapshot_)
          return refuse("add-in XML contains unexpected entity content");
        break;
      case Kind::cdata:
      case Kind::pi:
      case Kind::doctype:
        return refuse("add-in XML contains a doctype, CDATA or processing instruction");
      case Kind::comment:
      case Kind::decl:
        break;
      case Kind::eof:
        // An empty root such as <taskpanes/> passes with depth 0, but an empty webextension root
        // fails because it has no reference.
        if (root_seen_ && depth_ == 0 && (kind_ != PartKind::addin || references_ > 0))
          return orvel_base::ok();
        return refuse("add-in XML is incomplete or has no store reference");
    }
  }
}

orvel_base::Status Check::element(const Tag& tag, bool start) {
  const std::string_view local = local_of(tag.name);
  if (!root_seen_) {
    const std::string_view root = kind_ == PartKind::taskpane_rels ? "Relationships"
                                  : kind_ == PartKind::taskpanes   ? "taskpanes"
                                                                   : "webextension";
    if (local != root) return refuse("add-in XML has an unexpected root element");
    root_seen_ = true;
    // An empty root leaves the depth at 0, so the next element is caught as a second root.
    if (start) depth_ = 1;
    return orvel_base::ok();
  }
  if (depth_ == 0) return refuse("add-in XML has more than one root element");
  if (in_snapshot_) return refuse("a snapshot with child content cannot be preserved");
  if (kind_ == PartKind::taskpane_rels) {
    if (local != "Relationship")
      return refuse("the task-pane relationships contain an unsupported element");
    if (auto status = relationship(tag); !status) return status;
  } else if (kind_ == PartKind::addin) {
    // Other elements of an add-in part are accepted without a look at their attributes.
    if (local == "reference") {
      ++references_;
      if (auto status = reference(tag); !status) return status;
    } else if (local == "snapshot") {
      if (auto status = snapshot(tag); !status) return status;
      // An empty snapshot tag has no content to guard and no end to wait for, so the flag stays
      // off.
      if (start) in_snapshot_ = true;
    }
  }
  if (start) ++depth_;
  return orvel_base::ok();
}

orvel_base::Status Check::relationship(const Tag& tag) {
  if (!tag.event) return refuse("the task-pane relationship has malformed attributes");
  std::optional<std::string> type, target, mode;
  // Attribute names are compared whole, unlike element names, so a prefixed one ends in the
  // refusal below.
  for (const orvel_xml::Attribute& a : tag.event->attributes) {
    if (a.name == "Id") continue;
    if (a.name == "Type") {
      type = attr_value(a);
    } else if (a.name == "Target") {
      target = attr_value(a);
    } else if (a.name == "TargetMode") {
      mode = attr_value(a);
    } else {
      return refuse("the task-pane relationship has an unsupported attribute");
    }
  }
  // A missing TargetMode means internal, and the value is compared without regard to case.
  const bool internal = !mode || orvel_base::ascii_iequals(*mode, "internal");
  // A missing Type is an empty optional, which is unequal to the expected string and so is refused
  // too. The target is resolved first because the name test needs the full part path.
  if (!internal || type != kAddinType || !target ||
      !addin_part_name(resolve_target("word/webextensions/", *target)))
    return refuse("the task-pane relationship must point internally to an add-in part");
  return orvel_base::ok();
}

orvel_base::Status Check::reference(const Tag& tag) {
  if (!tag.event) return refuse("the add-in reference has malformed attributes");
  const std::optional<std::string> store = attr(*tag.event, "storeType");
  // A missing storeType equals neither name and is refused. Case counts, so "omex" fails.
  if (store != "OMEX" && store != "EXCatalog")
    return refuse(
        "the add-in reference must name the Office store (OMEX) or Exchange catalogue "
        "(EXCatalog)");
  return orvel_base::ok();
}

orvel_base::Status Check::snapshot(const Tag& tag) {
  // A snapshot without attributes passes. Malformed attributes make this false, so they share the
  // refusal for a named picture.
  const bool declarations_only =
      tag.event && std::all_of(tag.event->attributes.begin(), tag.event->attributes.end(),
                               [](const orvel_xml::Attribute& a) {
                                 return a.name == "xmlns" || a.name.starts_with("xmlns:");
                               });
  if (!declarations_only) return refuse("a snapshot that names a picture cannot be preserved");
  return orvel_base::ok();
}

}  // namespace

orvel_base::Status webextension_part_check(std::string_view name, std::string_view bytes) {
  if (bytes.size() > kMaxBytes)
    return refuse("add-in XML exceeds the 24 MB package-preservation budget");
  if (!orvel_base::utf8::valid(bytes)) return refuse("add-in XML is not valid UTF-8");
  PartKind kind = PartKind::addin;
  // The exact name must be tested before the ".rels" ending, which it also has and which would
  // refuse it.
  if (name == kTaskpaneRels) {
    kind = PartKind::taskpane_rels;
  } else if (name.ends_with(".rels")) {
    return refuse("this add-in relationships part is not supported");
  } else if (name == kTaskpanes) {
    kind = PartKind::taskpanes;
  }
  return Check(kind).run(bytes);
}

}  // namespace orvel_docx::docx_import

// Word field instructions: the kinds the editor turns into live content of
// its own (FieldKind), and for the rest whether a field may be kept for the
// round trip or must be refused because it would run a program, include or
// fetch a file or reach a network (check). The reader classifies every field
// it meets; the writer checks every kept instruction again before writing it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel_docx::docx_import {

struct FieldKind {
  enum class Type {
    other,         // no special kind: the caller goes on with docx_fields::check
    toc,           // a contents list drawn again from the headings
    seq,           // a caption number; `caption` is "figure", "table" or "equation"
    ref,           // a cross-reference or page reference to the bookmark `target`
    hyperlink,     // an external link to `target`
    citation,      // a reference manager's citation
    bibliography,  // a reference manager's bibliography
  };
  Type type = Type::other;
  std::string caption;
  std::string target;
  // For ref: "page", "position", "hnumber", or empty when the text the field
  // showed decides it later.
  std::string show;

  // Never fails: an instruction of no special kind is `other`.
  static FieldKind of(std::string_view instruction);
};

}  // namespace orvel_docx::docx_import

namespace orvel_docx::docx_fields {

struct FieldCheck {
  enum class Outcome { known, refused, unknown };
  Outcome outcome = Outcome::unknown;
  // For known: the instruction trimmed of white space, in its own case.
  std::string instruction;
};

// Known when the first word names one of the fields Word may keep; refused
// for the fields that run programs, include or fetch content (DDE, LINK,
// INCLUDEPICTURE ...) and for any instruction but a HYPERLINK that holds
// "\\\\", "HTTP:", "HTTPS:", "FILE:" or "FTP:"; unknown when empty, longer
// than 1000 bytes after trimming, holding a control character other than
// tab, or of any other first word.
FieldCheck check(std::string_view instruction);

// The first word of an instruction for the check: "=" for a formula, else
// what stands before the first white space or double quote, ASCII
// upper-cased.
std::string first_word(std::string_view trimmed);

// Legacy form fields: "text", "check" or "drop" for FORMTEXT, FORMCHECKBOX
// and FORMDROPDOWN (first word, any case); empty for anything else.
std::string form_kind(std::string_view instruction);

// The form data (one w:ffData element, at most 16000 bytes) reduced to its
// inert settings: the element's attributes and the entry and exit macros are
// dropped, the allowed elements rewritten with their allowed attributes
// re-escaped. Nothing when anything else is there (an unknown element or
// attribute, text, a comment or other markup, a value over 300 characters
// or holding a control character, more than 25 list entries) or the data is
// not well formed.
std::optional<std::string> clean_form(std::string_view data);

// The text a form field shows: the chosen list entry, a ballot box (checked
// U+2612, else U+2610), or the default text (five U+2002 when it has none).
std::string form_shown(std::string_view kind, std::string_view data);

}  // namespace orvel_docx::docx_fields

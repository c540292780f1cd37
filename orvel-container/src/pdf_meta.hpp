// Document properties and the XMP packet of an exported PDF, through qpdf.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvel_base/result.h"

class QPDF;
class QPDFObjectHandle;

namespace orvel_container {

struct PdfProperties {
  std::string producer;  // becomes both Producer and Creator
  std::string modified;  // RFC 3339
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> saved_by;
  std::optional<std::string> created;  // RFC 3339
};

namespace pdf_meta {

// The stamped PDF, or an error text; never partly stamped bytes.
orvel_base::Result<std::string> stamp_bytes(std::string_view pdf, const PdfProperties& properties);

// Stamps a parsed document in place.
orvel_base::Status stamp(QPDF& pdf, const PdfProperties& properties);

// A PDF text string: a literal of the bytes when every character is
// printable ASCII, else FE FF and the text in UTF-16BE.
QPDFObjectHandle text(std::string_view value);

}  // namespace pdf_meta
}  // namespace orvel_container

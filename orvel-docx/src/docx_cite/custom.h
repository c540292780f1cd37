// The citation style a reference manager recorded in a Word file's custom
// properties (docProps/custom.xml): the style element of the Zotero
// preferences, split over numbered ZOTERO_PREF_ properties, or Mendeley's
// style property.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvel_xml/event.h"

namespace orvel_docx::docx_cite {

// The style id: the last path segment of the style address the preferences
// name (trailing "/" dropped, trimmed), or failing any Zotero style element
// that of the Mendeley property. Nothing when there is neither or the
// segment is empty. An XML fault ends the reading; what came before counts.
std::optional<std::string> style_from_custom(std::string_view custom_xml);

// The raw value of the first attribute of a start or empty tag named
// exactly `qname`: references left as written, read as UTF-8 with every
// invalid sequence as U+FFFD. Nothing without such an attribute.
std::optional<std::string> attr(const orvel_xml::Event& tag, std::string_view qname);

}  // namespace orvel_docx::docx_cite

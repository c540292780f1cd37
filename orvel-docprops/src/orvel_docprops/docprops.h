// The document properties of a Word package: docProps/core.xml (title,
// author, last editor, dates) and docProps/app.xml (the writing
// application), in the Open Packaging Conventions' core-properties format
// with its Dublin Core elements.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "orvel_xml/event.h"

namespace orvel_docprops {

// What the core-properties writer is given. Times are RFC 3339 texts and are
// written as given.
struct CoreProps {
  std::string modified;  // required
  std::optional<std::string> title;
  std::optional<std::string> creator;  // the document's author
  std::optional<std::string> created;
  std::optional<std::string> last_modified_by;  // the saver's name
};

// The two facts the Word reader keeps from an existing core.xml; each is
// empty when not found.
struct CoreFacts {
  std::string creator;
  std::string created;
};

// The text of docProps/core.xml, on one line. Values are XML-escaped and
// characters XML cannot carry are dropped. A created time that does not have
// the shape of a time is replaced by the modification time. Cannot fail.
std::string new_core_xml(const CoreProps& props);

// The text of docProps/app.xml naming `application`. Cannot fail.
std::string new_app_xml(std::string_view application);

// The creator and creation time of an existing docProps/core.xml. Never
// fails: a document type declaration anywhere, or any XML error, gives empty
// facts; a foreign or damaged part gives what could be read. Only the root
// element's namespace declarations are consulted.
CoreFacts read_core_xml(std::string_view text);

// The namespace declarations of a start or empty tag: prefix ("" for the
// default namespace) to URI, values unescaped. Nothing when a declaration's
// value holds a reference that cannot be decoded.
std::optional<std::map<std::string, std::string>> prefixes(const orvel_xml::Event& tag);

}  // namespace orvel_docprops

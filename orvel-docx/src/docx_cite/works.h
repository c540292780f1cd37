// The works a Word file's citation fields cite, gathered while one file is
// read: each field's items are registered in document order, every distinct
// work gets one id for the whole document, and at the end the works become
// the document's citations part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orvel_cite/csl.h"

namespace orvel_docx::docx_cite {

// A locator of one cited work and its label ("page" when the field gave
// none).
struct Locator {
  std::string locator;
  std::string label;

  friend bool operator==(const Locator&, const Locator&) = default;
};

// One work cited by one field.
struct Item {
  // Identifies the work within one reading; never empty.
  std::string work_key;
  // The citation library's id of the work, when the item's address names a
  // library work.
  std::optional<std::string> library_id;
  std::optional<Locator> locator;
  // The work's CSL-JSON, members in byte order of their names.
  orvel_cite::Object csl;
};

// The works of one reading. Created empty before the body is read, changed
// by cite once per citation field in document order, read by part at the
// end. Belongs to the reading's thread.
class Works {
 public:
  // The ids of the field's works in citation order, each once. A work key
  // met before keeps its id; a new one takes the item's library id, else a
  // ULID minted for `millis` (an item whose id cannot be minted is
  // dropped). A work is recorded with the CSL data of the first citation of
  // its key that carries any; the locators play no part.
  std::vector<std::string> cite(std::vector<Item> items, std::uint64_t millis);

  // The citations part of the document (pretty JSON with two-space
  // indentation and one final line feed): every recorded work in the order
  // the document first cites it, stamped with `millis`, provenance "Word
  // document" at `at` ("YYYY-MM-DDTHH:MM:SSZ"). Nothing when no work was
  // recorded.
  std::optional<std::string> part(std::uint64_t millis, std::string_view at) const;

  // Recorded works as (id, CSL map), in the order the document first cites
  // them.
  const std::vector<std::pair<std::string, orvel_cite::Object>>& works() const { return works_; }
  // The id each work key was given.
  const std::unordered_map<std::string, std::string>& ids() const { return ids_; }

 private:
  std::vector<std::pair<std::string, orvel_cite::Object>> works_;
  std::unordered_map<std::string, std::string> ids_;
  // Each id's place in the order ids were first given.
  std::unordered_map<std::string, std::size_t> order_;
  // Ids given to a work whose citations so far carried no data.
  std::unordered_set<std::string> waiting_;

  void record(const std::string& id, orvel_cite::Object csl);
};

}  // namespace orvel_docx::docx_cite

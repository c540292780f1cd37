#include "docx_package/stores.h"

#include <algorithm>
#include <set>

#include "docx_package/parts.h"

namespace orvel_docx::docx_import {

namespace {

thread_local std::set<std::string, std::less<>> USED;
thread_local std::vector<orvel_base::Refusal> REFUSED;
thread_local std::vector<Span> COVERED_FALLBACK;
thread_local std::string DOC_LANG;
thread_local std::string DOC_LANG_EAST_ASIA;
thread_local std::string DOC_LANG_BIDI;
thread_local std::uint64_t UNPACKED = 0;
thread_local bool import_running = false;

}  // namespace

void mark_used(std::string_view name) {
  if (USED.find(name) == USED.end()) USED.emplace(name);
}

void unmark_used(std::string_view name) {
  if (auto at = USED.find(name); at != USED.end()) USED.erase(at);
}

bool is_used(std::string_view name) { return USED.find(name) != USED.end(); }

std::vector<std::string> used_names() { return {USED.begin(), USED.end()}; }

void note_refusal(orvel_base::Refusal refusal) { REFUSED.push_back(std::move(refusal)); }

const std::vector<orvel_base::Refusal>& refusals() { return REFUSED; }

std::vector<orvel_base::Refusal> take_refusals() { return std::exchange(REFUSED, {}); }

void record_fallback(std::size_t start, std::size_t end) {
  COVERED_FALLBACK.emplace_back(start, end);
}

std::vector<Span> covered_fallback() { return COVERED_FALLBACK; }

const std::string& doc_lang() { return DOC_LANG; }
const std::string& doc_lang_east_asia() { return DOC_LANG_EAST_ASIA; }
const std::string& doc_lang_bidi() { return DOC_LANG_BIDI; }

std::uint64_t unpacked() { return UNPACKED; }

void add_unpacked(std::uint64_t bytes) {
  UNPACKED = bytes > UINT64_MAX - UNPACKED ? UINT64_MAX : UNPACKED + bytes;
}

orvel_base::Result<ImportScope> ImportScope::begin(const Package& package) {
  if (import_running) return orvel_base::fail("an import is already running on this thread");
  import_running = true;
  ImportScope scope;
  USED.clear();
  COVERED_FALLBACK.clear();
  REFUSED.clear();
  UNPACKED = 0;
  const std::optional<std::string> styles = read_part(package, "word/styles.xml");
  DOC_LANG = styles ? language_of(*styles) : std::string();
  DOC_LANG_EAST_ASIA = styles ? language_of(*styles, "w:eastAsia") : std::string();
  DOC_LANG_BIDI = styles ? language_of(*styles, "w:bidi") : std::string();
  return scope;
}

ImportScope::~ImportScope() {
  if (active_) import_running = false;
}

}  // namespace orvel_docx::docx_import

// The per-import bookkeeping of the Word reader: which parts were read,
// which reads the limits refused, which stretches of the document part were
// fallback content already covered by a chosen alternative, and the
// document's default language.
//
// The four stores (USED, REFUSED, COVERED_FALLBACK, DOC_LANG) are
// thread-local: one import runs on one thread from its start to its report,
// and never yields to another import on that thread in between. An
// ImportScope starts an import and refuses a second one on the same thread
// while it lives. The stores are not cleared when an import ends; they keep
// its records until the next import starts on the same thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel_base/bounded.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_import {

class Package;

// USED: the names of the parts read (or refused) during the import.
void mark_used(std::string_view name);
void unmark_used(std::string_view name);
bool is_used(std::string_view name);
std::vector<std::string> used_names();  // in byte order

// REFUSED: the refusals of the limits, in the order they happened.
void note_refusal(orvel_base::Refusal refusal);
const std::vector<orvel_base::Refusal>& refusals();
// Every refusal, in order; the store is left empty.
std::vector<orvel_base::Refusal> take_refusals();

// COVERED_FALLBACK: byte ranges [start, end) of the normalised text of
// word/document.xml holding an mc:Fallback skipped for its mc:Choice.
using Span = std::pair<std::size_t, std::size_t>;
void record_fallback(std::size_t start, std::size_t end);
std::vector<Span> covered_fallback();  // a copy, in the order recorded

// DOC_LANG: the document's default language tag, or empty; beside it the
// default languages of East Asian and of complex-script text.
const std::string& doc_lang();
const std::string& doc_lang_east_asia();
const std::string& doc_lang_bidi();

// The bytes the reads of this import have unpacked so far (metered_read).
std::uint64_t unpacked();
void add_unpacked(std::uint64_t bytes);

// One import on this thread. `begin` clears USED, COVERED_FALLBACK and
// REFUSED in that order, zeroes the unpacked bytes, then sets DOC_LANG and
// its two neighbours to the default languages of word/styles.xml read
// through read_part (which marks it read; empty when the part gives
// nothing). It fails with "an import is already running on
// this thread" while another scope lives on the thread.
class ImportScope {
 public:
  static orvel_base::Result<ImportScope> begin(const Package& package);
  ImportScope(ImportScope&& other) noexcept : active_(std::exchange(other.active_, false)) {}
  ImportScope& operator=(ImportScope&&) = delete;
  ImportScope(const ImportScope&) = delete;
  ~ImportScope();

 private:
  ImportScope() : active_(true) {}
  bool active_;
};

}  // namespace orvel_docx::docx_import

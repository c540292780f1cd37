// The two Word commands. import_docx answers the document a Word file holds as
// the model's compact JSON text; export_docx reads its `doc` whole (before
// anything is touched), stamps it with the save identity and has it written.
#pragma once

#include <functional>
#include <string>

#include "commands/command_table.h"
#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace ruvivudod {

inline constexpr const char* kNoWord = "Word documents are not available yet in this build.";

// The Word reader and writer the commands run: an application state, so that
// tests give their own. Without one registered the commands use `built_in()`.
struct WordIO {
  // The document a Word file holds, or the reader's error text.
  std::function<orvel_base::Result<orvel_docx::docx_model::Document>(const std::string& path)> read;
  // The Word file's bytes for the document, written at `time` (UTC,
  // "%Y-%m-%dT%H:%M:%SZ"), or the writer's error text. It touches no file.
  std::function<orvel_base::Result<std::string>(const orvel_docx::docx_model::Document& doc,
                                                const std::string& time)>
      write;

  // What this build has: the Word reader; the writer answers kNoWord until
  // it is in the build.
  static WordIO built_in();
};

// import_docx {id}: the reply is the document's JSON text as written (never a
// second tree of it), or the reader's error text. It runs on the blocking
// pool.
void import_docx_command(Call& call);

// export_docx {id, doc}: `generator` becomes the save identity's producer and
// `lastSavedBy` its author (empty when the person keeps their name out of
// documents), whatever the page sent; the writer runs inside the watcher's
// saving guard and its bytes replace the file atomically, so a failure leaves
// the file as it was. The reply is the path, as export_html's.
void export_docx_command(Call& call);

// The time of writing as "%Y-%m-%dT%H:%M:%SZ" (UTC).
std::string word_save_time();

}  // namespace ruvivudod

// The two Word commands. import_docx answers the document a Word file holds in
// the model's handover form (docx_model::write_handover); export_docx reads its `doc` whole (before
// anything is touched), stamps it with the save identity and has it written.
#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "commands/command_table.h"
#include "docx_export/write.h"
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
  // "%Y-%m-%dT%H:%M:%SZ"), checked, with the notes of what was left out; or
  // the writer's error text. It touches no file; `file_name` names the file
  // in a refusal.
  std::function<orvel_base::Result<orvel_docx::docx_export::Package>(
      const orvel_docx::docx_model::Document& doc, const std::string& time,
      const std::string& file_name)>
      write;

  // What this build has: the Word reader and the Word writer (kNoWord is
  // what a build without them answers).
  static WordIO built_in();
};

// A Word file read ahead: a conversion job from Word knows its input before
// the window exists, so the reader runs on a thread of its own while the web
// process starts and the page loads, and the page's import_docx of that file
// takes what it read (once) instead of reading it again. An application state.
class WordReadAhead {
 public:
  // What the reader made of the file: the model's handover text, or its error text.
  using Read = orvel_base::Result<std::string>;

  // Starts reading `path` (as `exact` gives it) with `io`'s reader.
  void start(const std::string& path, WordIO io);
  // What was read of `path`, waiting for the reader; nothing when `path` is
  // not the file read ahead or its reading was taken already.
  std::optional<Read> take(const std::string& path);

 private:
  std::mutex mutex_;
  std::string path_;
  std::future<Read> read_;
};

// import_docx {id}: the reply is the document's JSON text as written (never a
// second tree of it), or the reader's error text. It runs on the blocking
// pool.
void import_docx_command(Call& call);

// export_docx {id, doc}: `generator` becomes the save identity's producer and
// `lastSavedBy` its author (empty when the person keeps their name out of
// documents), whatever the page sent; the writer runs inside the watcher's
// saving guard on the command pool and its bytes replace the file atomically,
// so a failure leaves the file as it was. The reply is {path, notes}: the
// notes say what the Word file could not hold, one sentence each.
void export_docx_command(Call& call);

// The time of writing as "%Y-%m-%dT%H:%M:%SZ" (UTC).
std::string word_save_time();

}  // namespace ruvivudod

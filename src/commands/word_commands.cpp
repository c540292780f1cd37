/*
 * Carries out Word import and export for the page. Both commands turn an id into a path through
 * the Allowed table and answer at the first step that fails. Import prefers a reading that
 * WordReadAhead has already begun and otherwise calls the reader itself. Export stamps the
 * document, has the package built in memory, and only then replaces the file.
 */
#include "commands/word_commands.h"

#include <ctime>
#include <filesystem>

#include "commands/allowed.h"
#include "commands/file_watch.h"
#include "docx_import/read.h"
#include "docx_model/json.h"
#include "orvel_base/atomic.h"
#include "orvel_base/text.h"
#include "orvel_signin/identity.h"

namespace ruvivudod {
namespace {

namespace model = orvel_docx::docx_model;

constexpr const char* kAppName = "Ruze";

// Returns a copy, so the functions stay usable whatever happens to the registered state.
WordIO word_io(Call& c) {
  if (auto io = c.app.state<WordIO>()) return *io;
  return WordIO::built_in();
}

// Never returns null. A missing table is a programming error and so throws instead of answering
// the page.
std::shared_ptr<Allowed> table(Call& c) {
  auto a = c.app.state<Allowed>();
  if (!a) throw std::logic_error("the file-id table was not registered at start-up");
  return a;
}

}  // namespace

WordIO WordIO::built_in() {
  return WordIO{
      [](const std::string& path) { return orvel_docx::docx_import::read(path); },
      [](const model::Document& doc, const std::string& time, const std::string& file_name) {
        return orvel_docx::docx_export::build(doc, time, file_name);
      },
  };
}

void WordReadAhead::start(const std::string& path, WordIO io) {
  std::lock_guard lock(mutex_);
  path_ = path;
  // launch::async forces a thread of its own; the default policy could put the work off until get.
  // Replacing an unfinished future waits for its task, which does not need mutex_ and so can
  // finish.
  read_ = std::async(std::launch::async, [path, io = std::move(io)]() -> Read {
    auto doc = io.read(path);
    if (!doc) return orvel_base::fail(doc.error());
    return model::write_handover(doc.value());
  });
}

std::optional<WordReadAhead::Read> WordReadAhead::take(const std::string& path) {
  std::future<Read> read;
  {
    std::lock_guard lock(mutex_);
    if (path.empty() || path != path_ || !read_.valid()) return std::nullopt;
    // Moving the future out leaves read_ invalid, and this is what makes a second take return
    // nothing.
    read = std::move(read_);
  }
  // Waits outside the lock, so a slow reading does not hold up other callers.
  return read.get();
}

std::string word_save_time() { return orvel_base::utc_now(); }

void import_docx_command(Call& c) {
  // Runs on the blocking pool: a large file must not hold up the window.
  // The reader claims this thread's import stores for the call.
  const std::string id = c.args.at("id").get<std::string>();
  auto path = table(c)->resolve(id);
  if (!path) return c.reply.error(kRefusal);
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());
  if (auto ahead = c.app.state<WordReadAhead>()) {
    // Nothing here means that this file was not read ahead, and the normal reading below follows.
    // An error is an answer and ends the command.
    if (auto read = ahead->take(text.value())) {
      if (!*read) return c.reply.error(read->error());
      return c.reply.ok_json(std::move(read->value()));
    }
  }
  auto doc = word_io(c).read(text.value());
  if (!doc) return c.reply.error(doc.error());
  c.reply.ok_json(model::write_handover(doc.value()));
}

void export_docx_command(Call& c) {
  const std::string id = c.args.at("id").get<std::string>();
  auto path = table(c)->resolve(id);
  if (!path) return c.reply.error(kRefusal);
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());
  if (!c.document) throw std::logic_error("export_docx was called without its document");
  model::Document& doc = *c.document;

  auto who = orvel_signin::identity::for_save(kAppName);
  doc.generator = who.producer;
  doc.last_saved_by = who.author.value_or("");

  // Under the saving guard: the watcher neither judges the half-written file
  // nor reports our own save.
  orvel_watch::Watcher::Guard guard;
  if (auto w = c.app.state<FileWatch>()) guard = w->watcher().hold(id);
  const std::string file_name = std::filesystem::path(text.value()).filename().string();
  auto package = word_io(c).write(doc, word_save_time(), file_name);
  if (!package) return c.reply.error(package.error());
  auto written = orvel_base::write_atomic(text.value(), package.value().bytes);
  if (!written) return c.reply.error(written.error());
  // Reached only once the new bytes are in place; the error returns above leave the guard without
  // this mark.
  guard.written();
  c.reply.ok(orvel_shell::OJson{{"path", text.value()}, {"notes", package.value().notes}});
}

}  // namespace ruvivudod

/*
 * Serves the editor page's requests from one table that pairs a command name with a run class, an
 * argument list and a handler. A request is looked up by name and its arguments are read and
 * checked; the run class then decides whether the handler runs at once on the calling thread, on
 * the blocking pool, or on a lane of that pool that keeps request order. Handlers take arguments
 * and shared state from the Call, call into another module and turn the result into a reply. State
 * they rely on must be registered at start-up, and exceptions they throw become error replies.
 */
#include "commands/command_table.h"

#include <chrono>
#include <deque>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "account/sign_in.h"
#include "cite/cite_commands.h"
#include "commands/allowed.h"
#include "commands/choosers.h"
#include "commands/document_commands.h"
#include "commands/file_commands.h"
#include "commands/file_watch.h"
#include "commands/folders.h"
#include "commands/launch.h"
#include "commands/pdf_commands.h"
#include "commands/platform.h"
#include "commands/recent_documents.h"
#include "commands/settings.h"
#include "commands/word_commands.h"
#include "docx_preview/preview.h"
#include "font_embed/library.h"
#include "orvel_cite/citation_thread.h"
#include "orvel_cite/library.h"
#include "orvel_signin/account.h"
#include "orvel_signin/browser.h"
#include "orvel_signin/identity.h"
#include "recovery/commands.hpp"
#include "recovery/restart.hpp"
#include "spelling/commands.h"
#include "spelling/engine.h"

namespace ruvivudod {
namespace {

using orvel_base::Result;
using orvel_base::Status;
using orvel_shell::OJson;
using namespace args;

// Sentences for the commands this build does not serve.
constexpr const char* kNoAbout = "The About facts are not available yet in this build.";
constexpr const char* kNoInstallCheck =
    "Checking how Ruze was installed is not available yet in this build.";
constexpr const char* kNoTitlebar =
    "The window's own title bar controls are not available yet in this build.";

// Builds a handler for a command whose reply is fixed. The closure holds its own copy of the
// value, so the table can keep it and run it for one request after another.
std::function<void(Call&)> answer(OJson value) {
  return [value](Call& c) { c.reply.ok(value); };
}

// A shared state every command may rely on once start-up has run.
template <class T>
std::shared_ptr<T> need(Call& c, const char* what) {
  // If start-up did not register the state, the throw is caught in guarded and the page reads, for
  // example, "launch_document failed inside Ruze: the file-id table was not registered at
  // start-up". Code that can do without a state calls c.app.state itself and tests for null.
  auto s = c.app.state<T>();
  if (!s) throw std::logic_error(std::string(what) + " was not registered at start-up");
  return s;
}

// For required arguments: at() throws on a missing key and get() on a value that is not a string.
// An optional argument needs a contains test or optional_text instead.
std::string text_arg(const Call& c, const char* key) { return c.args.at(key).get<std::string>(); }

// Order and duplicates are kept, and an empty array gives an empty vector. An item that is not a
// string makes get() throw.
std::vector<std::string> texts(const nlohmann::json& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(s.get<std::string>());
  return out;
}

// Passes a Result on as the reply, the error unchanged. T must be something OJson can be built
// from; handlers whose value is a struct or may be empty do the conversion themselves, with
// to_json() or a null.
template <class T>
void reply(Call& c, const Result<T>& r) {
  if (!r) return c.reply.error(r.error());
  c.reply.ok(OJson(r.value()));
}

// A Status has no value to send, so success is answered with JSON null.
void reply_status(Call& c, const Status& s) {
  if (!s) return c.reply.error(s.error());
  c.reply.ok(nullptr);
}

ChooserRequest chooser_request(const Call& c, ChooserMode mode) {
  ChooserRequest r;
  r.mode = mode;
  r.name = text_arg(c, "name");
  r.extensions = texts(c.args.at("extensions"));
  if (mode == ChooserMode::Save) {
    r.default_name = text_arg(c, "defaultName");
    // The filters may be left out, and c is const here: operator[] on a const JSON object must not
    // be given a key that is absent, so the contains test has to come first.
    if (c.args.contains("filters")) {
      for (const auto& f : c.args["filters"]) {
        r.filters.push_back(SaveFilter{f["name"].get<std::string>(), texts(f["extensions"])});
      }
    }
  }
  return r;
}

std::function<void(Call&)> chooser(ChooserMode mode) {
  return [mode](Call& c) {
    // The chooser answers later, so the reply is handed over and the handler must not touch
    // c.reply afterwards. chooser_request reads just the arguments, so it does not matter in which
    // order these parameters are evaluated.
    open_chooser(c.app, need<Allowed>(c, "the file-id table"), chooser_request(c, mode),
                 std::move(c.reply));
  };
}

std::shared_ptr<spelling::Shared> spell_state(Call& c) {
  return need<spelling::Shared>(c, "the spelling state");
}

std::shared_ptr<font_embed::FontLibrary> font_library(Call& c) {
  return need<font_embed::FontLibrary>(c, "the font library");
}

// Reads 64 bits and narrows to 32. The commands declare their code points with 4294967295, the
// largest value a uint32_t holds; without that limit 4294967296 would silently become 0.
std::vector<std::uint32_t> codepoints(const nlohmann::json& v) {
  std::vector<std::uint32_t> out;
  for (const auto& n : v) out.push_back(static_cast<std::uint32_t>(n.get<std::uint64_t>()));
  return out;
}

// Gives null when no FileWatch is registered, where need would throw, so callees must accept a
// null watcher. The pointer owns nothing and relies on the application still holding the state.
FileWatch* watch_of(Call& c) { return c.app.state<FileWatch>().get(); }

// What the recovery commands need: the locks, the file-id table and the
// application's data folder.
recovery::Env recovery_env(Call& c) {
  // Both states are required, so a missing one throws before any recovery work starts.
  auto held = need<recovery::Held>(c, "the recovery locks");
  auto allowed = need<Allowed>(c, "the file-id table");
  return recovery::Env{*held,
                       [allowed](const std::string& id) -> std::optional<std::filesystem::path> {
                         // The closure holds the table by shared pointer, so it stays valid for as
                         // long as the Env is used. An id the table does not know comes back as an
                         // empty optional, which leaves the refusal to the recovery code.
                         auto p = allowed->resolve(id);
                         if (!p) return std::nullopt;
                         return std::filesystem::path(*p);
                       },
                       local_data_folder};
}

// Copied into the argument list of the commands that take a file id. It is built during this
// file's static initialisation, so command_table() must not be called from another file's static
// initialiser, which could run first.
const Arg id{"id", text()};

// A citation command: its work runs on the citation thread, after every
// citation command sent before it, and answers from there, so a render never
// holds up the event loop.
std::function<void(Call&)> citing(std::string name,
                                  std::function<Result<std::string>(const nlohmann::json&)> work) {
  // Runs on the calling thread and just hands the work over. The Call is gone soon after the
  // handler returns, so the posted closure must not refer to c: it owns the name, the work, the
  // arguments and the reply. Once this has run, c.args and c.reply are moved from and must not be
  // used.
  return [name = std::move(name), work = std::move(work)](Call& c) {
    // Held through a shared pointer so that the closure can be copied, as std::function requires
    // of what it stores, while there is still one Responder to answer with.
    auto reply = std::make_shared<orvel_shell::Responder>(std::move(c.reply));
    orvel_cite::citation_thread::post([name, work, reply, args = std::move(c.args)] {
      try {
        Result<std::string> r = work(args);
        if (r) {
          reply->ok_json(std::move(*r));
        } else {
          reply->error(r.error());
        }
      } catch (const std::exception& e) {
        // By now guarded has returned, or may have, so its catch cannot cover this work. The same
        // wording is built here, and the exception does not leave the citation thread's task.
        reply->error(name + " failed inside Ruze: " + e.what());
      }
    });
  };
}

// Absent, null and non-string values all give an empty optional, so a caller cannot tell them
// apart. An empty string is still a value.
std::optional<std::string> optional_text(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::shared_ptr<PendingSignIn> pending_sign_in(Call& c) {
  return need<PendingSignIn>(c, "the pending sign-in");
}

// An account request's reply: {status, body} as the service answered.
std::function<void(Call&)> account_reply(
    orvel_base::Result<orvel_signin::account::Reply> (*ask)()) {
  // The status is not examined: whatever number the service gave goes out through ok, and the page
  // has to look at it. The error reply is kept for a request that produced no Reply at all.
  return [ask](Call& c) {
    auto r = ask();
    if (!r) return c.reply.error(r.error());
    c.reply.ok(OJson{{"status", r->status}, {"body", r->body}});
  };
}

std::vector<Command> build_table() {
  const auto Main = RunClass::Main;
  const auto Pool = RunClass::Pool;
  const auto Task = RunClass::Task;
  const auto InOrder = RunClass::InOrder;
  // A row holds the name, the run class, the arguments in the order they are read, and the
  // handler. A third item of true in an argument marks it as one that may be left out, so its
  // handler must test for it before use. Pick Main for short work, since it holds the event loop;
  // a Pool or InOrder handler runs on another thread and may touch only state that allows that.
  std::vector<Command> t = {
      // Choosers and launch.
      {"pick_file",
       RunClass::Chooser,
       {{"name", text()}, {"extensions", list(text())}},
       chooser(ChooserMode::OpenOne)},
      {"pick_files",
       RunClass::Chooser,
       {{"name", text()}, {"extensions", list(text())}},
       chooser(ChooserMode::OpenMany)},
      {"pick_save",
       RunClass::Chooser,
       {{"name", text()},
        {"extensions", list(text())},
        {"defaultName", text()},
        {"filters", list(save_filter()), true}},
       chooser(ChooserMode::Save)},
      {"launch_document",
       Main,
       {},
       [](Call& c) {
         // Success without a document is answered with null, so the page can tell "nothing to
         // open" from a failure.
         auto r = launch_document(*need<Allowed>(c, "the file-id table"));
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r.value() ? r.value()->to_json() : OJson(nullptr));
       }},
      {"launch_refusal",
       Main,
       {},
       [](Call& c) {
         // The sense is turned round here: a success means there is no refusal and gives null,
         // while the error text is sent as an ordinary ok value. The page asks for the refusal as
         // information, so this command does not fail when there is one.
         auto r = launch_refusal();
         c.reply.ok(r ? OJson(nullptr) : OJson(r.error()));
       }},

      // Documents, exports and files.
      {"open_document", Pool, {id, {"large", boolean(), true}}, open_document_command},
      // In order with the recovery copies, off the main loop: a package of
      // 30 photos held the window two seconds while it was written.
      {"save_document",
       InOrder,
       {id, {"mime", text()}, {"manifest", any()}, {"parts", text_map()}, {"assets", text_map()}},
       save_document_command},
      {"import_docx", Pool, {id}, import_docx_command},
      {"export_docx", Pool, {id, {"doc", document()}}, export_docx_command},
      {"export_html", Main, {id, {"text", text()}}, export_html_command},
      {"keep_original",
       Main,
       {id},
       [](Call& c) {
         // The watcher may be null here, since keeping the original does not depend on watching.
         // An empty optional in a successful result becomes null.
         auto r =
             keep_original(*need<Allowed>(c, "the file-id table"), watch_of(c), text_arg(c, "id"));
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r.value() ? OJson(*r.value()) : OJson(nullptr));
       }},
      {"read_text_file",
       Main,
       {id},
       [](Call& c) {
         reply(c, read_text_file(*need<Allowed>(c, "the file-id table"), text_arg(c, "id")));
       }},
      {"write_text_file",
       Main,
       {id, {"text", text()}},
       [](Call& c) {
         reply(c, write_text_file(*need<Allowed>(c, "the file-id table"), watch_of(c),
                                  text_arg(c, "id"), text_arg(c, "text")));
       }},
      {"read_as_data_url",
       Main,
       {id},
       [](Call& c) {
         reply(c, read_as_data_url(*need<Allowed>(c, "the file-id table"), text_arg(c, "id")));
       }},
      {"reveal_in_folder",
       Main,
       {id},
       [](Call& c) {
         reply_status(c,
                      reveal_in_folder(*need<Allowed>(c, "the file-id table"), text_arg(c, "id")));
       }},
      {"now_iso", Main, {}, [](Call& c) { c.reply.ok(now_iso()); }},
      {"picture_preview",
       Pool,
       {{"original", text()}, {"width", number(), true}},
       [](Call& c) {
         // A width that is missing or not a number is passed as 0, so picture_preview has to cope
         // with a width of 0.
         const float width = c.args.contains("width") && c.args.at("width").is_number()
                                 ? c.args.at("width").get<float>()
                                 : 0.0f;
         auto preview = orvel_docx::picture_preview(text_arg(c, "original"), width);
         c.reply.ok(preview ? OJson(*preview) : OJson(nullptr));
       }},

      // Watching open files.
      {"file_watch",
       Main,
       {id},
       [](Call& c) {
         // Starting a watch needs the FileWatch state and fails without it. The check, keep and
         // unwatch commands below treat a missing state as nothing to do and still answer null.
         reply_status(c,
                      file_watch(*need<Allowed>(c, "the file-id table"),
                                 *need<FileWatch>(c, "the file-watch state"), text_arg(c, "id")));
       }},
      {"file_check",
       Main,
       {id},
       [](Call& c) {
         if (auto w = c.app.state<FileWatch>()) w->watcher().check(text_arg(c, "id"));
         c.reply.ok(nullptr);
       }},
      {"file_keep",
       Main,
       {id},
       [](Call& c) {
         if (auto w = c.app.state<FileWatch>()) w->watcher().keep(text_arg(c, "id"));
         c.reply.ok(nullptr);
       }},
      {"file_unwatch",
       Main,
       {id},
       [](Call& c) {
         if (auto w = c.app.state<FileWatch>()) w->watcher().unwatch(text_arg(c, "id"));
         c.reply.ok(nullptr);
       }},

      // Recent documents.
      {"recent_documents", Main, {}, [](Call& c) { c.reply.ok(recent_documents()); }},
      {"open_recent",
       Main,
       {{"key", text()}},
       [](Call& c) {
         auto r = open_recent(*need<Allowed>(c, "the file-id table"), text_arg(c, "key"));
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r.value().to_json());
       }},
      {"remember_document",
       Main,
       {id, {"title", text()}},
       [](Call& c) {
         reply_status(c, remember_document(*need<Allowed>(c, "the file-id table"),
                                           text_arg(c, "id"), text_arg(c, "title")));
       }},

      // Recovery copies.
      {"write_recovery",
       InOrder,
       {id,
        {"manifest", any()},
        {"html", text()},
        {"furniture", text_map()},
        {"assets", text_map(), true}},
       [](Call& c) {
         // The arguments are copied into the recovery code's own structure before the locks and
         // the table are fetched, so a value of the wrong type throws before anything is written.
         recovery::WriteArgs w;
         w.id = text_arg(c, "id");
         // Crosses from one JSON type to the other by way of text. dump() throws on a string that
         // is not valid UTF-8, which then ends as an error reply with no copy written.
         w.manifest = recovery::Json::parse(c.args.at("manifest").dump());
         w.html = text_arg(c, "html");
         for (const auto& [k, v] : c.args.at("furniture").items())
           w.furniture.emplace(k, v.get<std::string>());
         // Keeps "no assets sent" apart from "an empty set of assets": without the argument
         // w.assets stays empty as an optional, while {} gives a map with no entries. The bare
         // emplace() is what makes that second case exist.
         if (c.args.contains("assets")) {
           w.assets.emplace();
           for (const auto& [k, v] : c.args["assets"].items())
             w.assets->emplace(k, v.get<std::string>());
         }
         auto env = recovery_env(c);
         auto written = recovery::write_recovery(env, w);
         // Noted only after a successful write and before the reply is sent, so by the time the
         // page hears of the copy it is already on record. The result is tested here, ahead of the
         // move into reply.
         if (written)
           if (auto working = c.app.state<recovery::Working>()) working->written(w.id);
         reply(c, std::move(written));
       }},
      {"read_recovery",
       InOrder,
       {id},
       [](Call& c) {
         auto env = recovery_env(c);
         reply(c, recovery::read_recovery(env, text_arg(c, "id")));
       }},
      {"claim_document",
       InOrder,
       {id},
       [](Call& c) {
         auto env = recovery_env(c);
         reply(c, recovery::claim_document(env, text_arg(c, "id")));
       }},
      {"clear_recovery",
       InOrder,
       {id},
       [](Call& c) {
         auto env = recovery_env(c);
         auto cleared = recovery::clear_recovery(env, text_arg(c, "id"));
         // The counterpart of written() above: a failed clear leaves the record as it was. Both
         // commands run in order, so a clear sent after a write also updates the record after it.
         if (cleared)
           if (auto working = c.app.state<recovery::Working>())
             working->cleared(text_arg(c, "id"));
         reply(c, std::move(cleared));
       }},

      // PDF and headless conversion.
      // `meta` is read by its own reader: an object or an array of texts.
      {"export_pdf",
       RunClass::Task,
       {{"html", text()}, {"runs", list(text()), true}, id, {"meta", any(), true}},
       export_pdf_command},
      {"pdf_available", Main, {}, pdf_available_command},
      {"convert_job", Main, {}, convert_job_command},
      {"convert_done",
       Main,
       {{"outcome", record("Outcome")}, {"stages", any(), true}},
       convert_done_command},
      {"convert_finish_pdf", Main, {}, convert_finish_pdf_command},

      // Citations.
      {"cite_list",
       Task,
       {},
       citing("cite_list", [](const nlohmann::json&) { return cite::list(); })},
      {"cite_styles", Main, {}, [](Call& c) { c.reply.ok_json(cite::styles()); }},
      {"cite_library",
       Task,
       {},
       citing("cite_library", [](const nlohmann::json&) { return cite::library_info(); })},
      {"cite_import_bibtex",
       Main,
       {id},
       [](Call& c) {
         // The file id is looked up here, on the loop that issued it.
         std::optional<std::filesystem::path> path;
         // An unknown id leaves path empty, and import_bibtex is called with that. The id must be
         // read before the citing handler is invoked on c below, because that call moves the
         // arguments and the reply out.
         if (auto p = need<Allowed>(c, "the file-id table")->resolve(text_arg(c, "id"))) path = *p;
         citing("cite_import_bibtex", [path](const nlohmann::json&) {
           return cite::import_bibtex(path, orvel_cite::now_millis(), orvel_signin::identity::import_saver());
         })(c);
       }},
      {"cite_add_from_document",
       Task,
       {{"part", text()}, {"ids", list(text())}},
       citing("cite_add_from_document",
              [](const nlohmann::json& a) {
                // The clock is read and the saver is made when the work runs on the citation
                // thread, not when the request arrives, so time spent behind earlier citation
                // commands is included.
                return cite::add_from_document(a.at("part").get<std::string>(), texts(a.at("ids")),
                                               orvel_cite::now_millis(), orvel_signin::identity::import_saver());
              })},
      {"cite_document_works",
       Task,
       {{"part", text()}},
       citing("cite_document_works",
              [](const nlohmann::json& a) {
                return cite::document_works(a.at("part").get<std::string>());
              })},
      {"cite_embed",
       Task,
       {{"ids", list(text())}, {"existing", text(), true}},
       citing("cite_embed",
              [](const nlohmann::json& a) {
                // A missing "existing" reaches embed as an empty optional, not as an empty string.
                return cite::embed(texts(a.at("ids")), optional_text(a, "existing"),
                                   orvel_cite::now_millis());
              })},
      {"cite_render",
       Task,
       {{"groups", list(list(any()))}, {"style", text()}, {"document", text(), true}},
       citing("cite_render",
              [](const nlohmann::json& a) {
                // The inner items of groups are declared any(), so they are handed on as JSON and
                // render has to check their shape itself.
                return cite::render(a.at("groups"), a.at("style").get<std::string>(),
                                    optional_text(a, "document"));
              })},
      {"cite_bibliography",
       Task,
       {{"ids", list(text())}, {"style", text()}},
       citing("cite_bibliography",
              [](const nlohmann::json& a) {
                return cite::bibliography(texts(a.at("ids")), a.at("style").get<std::string>());
              })},

      // Spelling.
      {"spell_languages",
       Pool,
       {{"refresh", boolean()}},
       [](Call& c) {
         auto r = spelling::spell_languages(*spell_state(c), c.args.at("refresh").get<bool>());
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r->to_json());
       }},
      {"spell_resolve",
       Main,
       {{"lang", text()}},
       [](Call& c) {
         auto r = spelling::spell_resolve(*spell_state(c), text_arg(c, "lang"));
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r->to_json());
       }},
      {"spell_check_words",
       Pool,
       {{"code", text()}, {"words", list(text())}},
       [](Call& c) {
         reply(c, spelling::spell_check_words(*spell_state(c), text_arg(c, "code"),
                                              texts(c.args.at("words"))));
       }},
      {"spell_suggest",
       Pool,
       {{"code", text()}, {"word", text()}},
       [](Call& c) {
         reply(c,
               spelling::spell_suggest(*spell_state(c), text_arg(c, "code"), text_arg(c, "word")));
       }},
      {"spell_add",
       Pool,
       {{"code", text()}, {"word", text()}},
       [](Call& c) {
         reply_status(
             c, spelling::spell_add(*spell_state(c), text_arg(c, "code"), text_arg(c, "word")));
       }},
      {"spell_remove",
       Pool,
       {{"code", text()}},
       [](Call& c) {
         reply_status(c, spelling::spell_remove(*spell_state(c), text_arg(c, "code")));
       }},
      {"spell_download",
       Pool,
       {{"code", text()}},
       [](Call& c) {
         // The dictionaries dialog shows how far the download is: an event at
         // most every tenth of a second.
         const std::string code = text_arg(c, "code");
         // Starts at the clock's epoch, so the first report normally counts as long overdue and
         // goes out at once.
         auto last = std::chrono::steady_clock::time_point{};
         // Captures this handler's locals and the Call by reference, so it may be called only
         // while spell_download is running and must not be stored.
         auto progress = [&c, &code, &last](std::uint64_t received, std::uint64_t total) {
           const auto now = std::chrono::steady_clock::now();
           // The last report is let through however soon it comes, or the dialog could stop short
           // of the full size. With reports at 0, 40, 100 and 130 ms, those at 0 and 100 are sent
           // and the others dropped, unless the one at 130 has received equal to total.
           if (now - last < std::chrono::milliseconds(100) && received != total) return;
           last = now;
           c.app.emit("spell-download-progress",
                      OJson{{"code", code}, {"received", received}, {"total", total}});
         };
         reply_status(c, spelling::spell_download(*spell_state(c), code, progress));
       }},
      {"spell_licence",
       Main,
       {{"code", text()}},
       [](Call& c) {
         auto r = spelling::spell_licence(*spell_state(c), text_arg(c, "code"));
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r.value() ? OJson(*r.value()) : OJson(nullptr));
       }},
      {"set_spell_checking",
       Main,
       {{"lang", text()}, {"enabled", boolean()}},
       [](Call& c) {
         // Takes the window of the request as well as the arguments, so the call acts for the
         // window that asked.
         auto r = set_spell_checking(c.app, c.invocation.window, text_arg(c, "lang"),
                                     c.args.at("enabled").get<bool>());
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r->to_json());
       }},

      // Fonts.
      {"list_system_fonts",
       Main,
       {},
       [](Call& c) { reply(c, font_embed::list_system_fonts(*font_library(c))); }},
      {"resolve_system_font",
       Main,
       {{"families", list(text())}, {"weight", integer(65535)}, {"italic", boolean()}},
       [](Call& c) {
         auto r = font_embed::resolve_system_font(*font_library(c), texts(c.args.at("families")),
                                                  c.args.at("weight").get<std::uint32_t>(),
                                                  c.args.at("italic").get<bool>());
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r->to_json());
       }},
      {"release_system_font",
       Main,
       {{"id", text()}},
       [](Call& c) {
         reply_status(c, font_embed::release_system_font(*font_library(c), text_arg(c, "id")));
       }},
      {"subset_system_font",
       Main,
       {{"id", text()}, {"codepoints", list(integer(4294967295ull))}},
       [](Call& c) {
         // The id names a font already known to the library, while subset_font_data below carries
         // the font itself in the request and needs no library state.
         auto r = font_embed::subset_system_font(*font_library(c), text_arg(c, "id"),
                                                 codepoints(c.args.at("codepoints")));
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r->to_json());
       }},
      {"subset_font_data",
       Main,
       {{"sourceDataUrl", text()},
        {"faceIndex", integer(4294967295ull)},
        {"codepoints", list(integer(4294967295ull))}},
       [](Call& c) {
         auto r = orvel_fonts::subset_data_url(
             text_arg(c, "sourceDataUrl"), c.args.at("faceIndex").get<std::uint32_t>(),
             codepoints(c.args.at("codepoints")), font_embed::face_limit());
         if (!r) return c.reply.error(r.error());
         c.reply.ok(r->to_json());
       }},

      // Window chrome, platform and About.
      {"titlebar_default", Main, {}, answer(true)},
      {"titlebar_appearance",
       Main,
       {},
       [](Call& c) { c.reply.ok(platform::titlebar_appearance()); }},
      {"titlebar_max_hovered", Main, {}, answer(false)},
      {"titlebar_set_max_button",
       Main,
       {{"x", number()}, {"y", number()}, {"width", number()}, {"height", number()}},
       answer(nullptr)},
      {"titlebar_install",
       Main,
       {},
       [](Call& c) {
         // Start-up may leave any of the three shell hooks empty. Calling an empty std::function
         // throws, so the test comes first and the page gets a plain sentence instead of an
         // internal failure.
         if (!c.shell.titlebar_install) return c.reply.error(kNoTitlebar);
         reply_status(c, c.shell.titlebar_install(c.app, c.invocation));
       }},
      {"package_managed", Main, {}, [](Call& c) { c.reply.ok(platform::package_managed()); }},
      {"about_info",
       Main,
       {},
       [](Call& c) {
         if (!c.shell.about_info) return c.reply.error(kNoAbout);
         c.reply.ok(c.shell.about_info(c.app));
       }},
      {"can_update_in_place",
       Main,
       {},
       [](Call& c) {
         if (!c.shell.can_update_in_place) return c.reply.error(kNoInstallCheck);
         c.reply.ok(c.shell.can_update_in_place());
       }},

      // Account, settings and the author name.
      {"begin_sign_in",
       Task,
       {{"state", text(), true}, {"challenge", text(), true}, {"app", text(), true}},
       [](Call& c) {
         // The three arguments may be left out and then count as empty strings. The browser is
         // passed in as a function, so begin_sign_in decides when to open the address. The
         // PendingSignIn it fills is shared with the await, cancel and exchange commands below,
         // which run on different threads.
         auto port = begin_sign_in(*pending_sign_in(c), optional_text(c.args, "app").value_or(""),
                                   optional_text(c.args, "state").value_or(""),
                                   optional_text(c.args, "challenge").value_or(""),
                                   [](const std::string& url) {
                                     return orvel_signin::settings::open_in_browser(url);
                                   });
         reply(c, port);
       }},
      {"await_sign_in",
       Pool,
       {},
       [](Call& c) {
         // On the pool, so that waiting here does not hold the event loop. cancel_sign_in runs on
         // the main loop and can therefore be served while this one is still waiting. A result may
         // itself carry an error field, which is sent as data in an ok reply.
         auto got = await_sign_in(*pending_sign_in(c));
         if (!got) return c.reply.error(got.error());
         c.reply.ok(OJson{{"code", got->code}, {"error", got->error}, {"state", got->state}});
       }},
      {"cancel_sign_in",
       Main,
       {},
       [](Call& c) { reply_status(c, cancel_sign_in(*pending_sign_in(c))); }},
      {"account_exchange",
       Pool,
       {{"code", text()}, {"verifier", text()}},
       [](Call& c) {
         reply_status(c, account_exchange(*pending_sign_in(c), text_arg(c, "code"),
                                          text_arg(c, "verifier")));
       }},
      {"account_whoami", Pool, {}, account_reply(orvel_signin::account::whoami)},
      {"account_destinations", Pool, {}, account_reply(orvel_signin::account::destinations)},
      {"account_sign_out",
       Pool,
       {},
       [](Call& c) { reply_status(c, orvel_signin::account::sign_out()); }},
      {"get_setting",
       Main,
       {{"key", text()}},
       [](Call& c) {
         // The value passes through text to become an OJson, the type the replies are built from.
         auto r = ruvivudod::settings::window_get(text_arg(c, "key"));
         if (!r) return c.reply.error(r.error());
         c.reply.ok(OJson::parse(r->dump()));
       }},
      {"set_setting",
       Main,
       {{"key", text()}, {"value", any()}},
       [](Call& c) {
         reply_status(c, ruvivudod::settings::window_set(text_arg(c, "key"), c.args.at("value")));
       }},
      {"open_in_browser",
       Main,
       {{"url", text()}},
       [](Call& c) { reply_status(c, orvel_signin::settings::open_in_browser(text_arg(c, "url"))); }},
      {"name_in_documents_get",
       Main,
       {},
       [](Call& c) { c.reply.ok(orvel_signin::identity::name_in_documents_get()); }},
      {"name_in_documents_set",
       Main,
       {{"on", boolean()}},
       [](Call& c) {
         reply_status(c, orvel_signin::identity::name_in_documents_set(c.args["on"].get<bool>()));
       }},
      {"name_in_documents_preview",
       Main,
       {},
       [](Call& c) {
         // No name to show is a normal answer and is sent as null.
         auto name = orvel_signin::identity::name_in_documents_preview();
         c.reply.ok(name ? OJson(*name) : OJson(nullptr));
       }},
  };
  return t;
}

// The index is built once, on first use, and points into the table's own elements. That holds
// because the table is a constant static that is never resized. If two rows had the same name,
// emplace would keep the first and the second could not be reached.
const std::unordered_map<std::string, const Command*>& by_name() {
  static const auto map = [] {
    std::unordered_map<std::string, const Command*> m;
    for (const auto& c : command_table()) m.emplace(c.name, &c);
    return m;
  }();
  return map;
}

// The work of the commands that run in order: on the blocking pool, one at a
// time, in the order their requests came. The recovery copies run there, so a
// copy is written after the one before it and a clear after the copy it
// clears, as on the main loop, where writing a 300-page copy (a megabyte of
// JSON, written and synced) held the frames of keys typed then 16-30 ms.
class OrderedLane {
 public:
  // Queues the work and starts a drain only if none is active. Posting A to an idle lane sets
  // running_ and starts a drain; posting B while A runs just adds it to the queue, and the same
  // drain takes it next. Requests keep their order because handle_command posts them from the main
  // thread.
  void post(orvel_shell::App& app, std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
      if (running_) return;
      running_ = true;
    }
    // Called after the lock is released, so the lane works even if the drain begins at once. The
    // closure keeps a bare this, which is why the lane has to be a static object.
    app.run_blocking([this] { drain(); });
  }

 private:
  // Runs on one pool thread until the queue is empty. It catches nothing: an exception leaving
  // work() would leave running_ true with no drain behind it, and later work would queue for good.
  // Work posted here must therefore go through guarded.
  void drain() {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        // The empty test and the reset of running_ share one lock. If they were apart, a post in
        // between could see running_ still true, return without starting a drain, and leave its
        // work stranded.
        if (queue_.empty()) {
          running_ = false;
          return;
        }
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      // Run without the lock, so the main thread can post while a long write is under way. The
      // closure, and the Call it owns, is released before the next piece of work is taken.
      work();
    }
  }

  // Guards both the queue and running_.
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  // True from the moment a drain is requested until it finds the queue empty, so at most one drain
  // exists; that is what keeps the work one at a time.
  bool running_ = false;
};

OrderedLane& ordered_lane() {
  static OrderedLane lane;
  return lane;
}

// Runs a handler; an exception (a fault, never an expected failure) becomes
// an error reply instead of crossing to the shell.
void guarded(const Command& cmd, Call& call) {
  try {
    cmd.handle(call);
  } catch (const std::exception& e) {
    // A handler may throw after it has answered, and a request gets one reply, so the error is
    // sent only if none has gone out.
    if (!call.reply.answered()) call.reply.error(cmd.name + " failed inside Ruze: " + e.what());
  } catch (...) {
    if (!call.reply.answered()) call.reply.error(cmd.name + " failed inside Ruze.");
  }
}

}  // namespace

// Built on the first call and never changed afterwards. The pointers in by_name and the Command
// references held by pool work depend on these elements staying where they are.
const std::vector<Command>& command_table() {
  static const std::vector<Command> table = build_table();
  return table;
}

// Refuses an unknown name or a bad argument before any handler runs, then chooses the thread by
// run class.
void handle_command(orvel_shell::App& app, orvel_shell::Invocation invocation,
                    orvel_shell::Responder reply, const ShellCommands& shell) {
  auto it = by_name().find(invocation.cmd);
  if (it == by_name().end()) {
    reply.error("Command " + invocation.cmd + " not found");
    return;
  }
  const Command& cmd = *it->second;
  // Must come before the invocation is moved into the Call, since it reads invocation.args.
  auto read = args::read(cmd.name, invocation.args, cmd.args);
  if (!read) {
    reply.error(read.error());
    return;
  }
  auto& got = read.value();
  if (cmd.run == RunClass::Pool || cmd.run == RunClass::InOrder) {
    // This function returns before pool work runs, so the Call lives on the heap, owned by the
    // closure. A shared pointer keeps the closure copyable for std::function. The command itself
    // is captured by reference, as the table outlives the work.
    auto call = std::make_shared<Call>(Call{app, std::move(invocation), std::move(got.values),
                                            std::move(reply), shell, std::move(got.document)});
    auto work = [&cmd, call] { guarded(cmd, *call); };
    if (cmd.run == RunClass::Pool)
      app.run_blocking(std::move(work));
    else
      ordered_lane().post(app, std::move(work));
    return;
  }
  // Main, Task and Chooser handlers run right here, on a Call that ends with this function. A
  // handler that answers later must move the reply out, as citing and chooser do, and keep no
  // reference to the Call.
  Call call{app,   std::move(invocation),  std::move(got.values), std::move(reply),
            shell, std::move(got.document)};
  guarded(cmd, call);
}

orvel_shell::CommandHandler make_command_handler(ShellCommands shell) {
  // The hooks live as long as the handler (and the pool tasks it started).
  auto owned = std::make_shared<const ShellCommands>(std::move(shell));
  // The closure shares ownership of the hooks, so copies of the handler use the same set.
  return [owned](orvel_shell::App& app, orvel_shell::Invocation invocation,
                 orvel_shell::Responder reply) {
    handle_command(app, std::move(invocation), std::move(reply), *owned);
  };
}

}  // namespace ruvivudod

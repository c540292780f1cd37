#include "commands/document_commands.h"

#include <map>

#include "atomic.hpp"
#include "commands/allowed.h"
#include "commands/converting.h"
#include "commands/file_watch.h"
#include "commands/identity.h"
#include "commands/path_text.h"
#include "meta.hpp"
#include "orvel_recent/recent.h"
#include "package.hpp"

namespace ruvivudod {
namespace {

using orvel_shell::OJson;

constexpr const char* kAppName = "Ruze";
constexpr const char* kRecentKey = "page";

std::shared_ptr<Allowed> table(Call& c) {
  auto a = c.app.state<Allowed>();
  if (!a) throw std::logic_error("the file-id table was not registered at start-up");
  return a;
}

// The manifest's title when it is a string with something in it besides
// white space (trimmed), else the fallback.
std::string title_of(const nlohmann::json& manifest, const std::string& fallback) {
  if (manifest.is_object()) {
    auto it = manifest.find("title");
    if (it != manifest.end() && it->is_string()) {
      const std::string t = it->get<std::string>();
      const char* blanks = " \t\r\n\v\f";
      const size_t first = t.find_first_not_of(blanks);
      if (first != std::string::npos)
        return t.substr(first, t.find_last_not_of(blanks) - first + 1);
    }
  }
  return fallback;
}

// Opening and saving feed the suite's recent list, except in a conversion.
// A failure to record is not the command's failure.
void record_recent(const std::string& path, const std::string& title) {
  if (convert::CONVERTING.load()) return;
  (void)orvel_recent::record(kRecentKey, path, title);
}

std::map<std::string, std::string> text_map(const nlohmann::json& object) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : object.items()) out.emplace(k, v.get<std::string>());
  return out;
}

}  // namespace

void open_document_command(Call& c) {
  // Runs on the blocking pool; the file-id table guards itself.
  const std::string id = c.args.at("id").get<std::string>();
  const bool large = c.args.contains("large") && c.args["large"].get<bool>();
  auto path = table(c)->resolve(id);
  if (!path) return c.reply.error(kRefusal);
  auto last = last_component(*path);
  const std::string name = last ? lossy(*last) : std::string();
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());

  // A save of this document killed mid-write may have left its temporary file.
  orvel_container::remove_stale_temporaries(text.value());
  auto opened = orvel_container::open_with(text.value(), large);
  if (!opened) return c.reply.error(opened.error());
  auto& doc = opened.value();
  record_recent(text.value(), title_of(doc.manifest, name));

  // The parts and assets move into the reply: a large document is held once.
  OJson reply;
  reply["manifest"] = OJson::parse(doc.manifest.dump());
  OJson& parts = reply["parts"] = OJson::object();
  for (auto& [k, v] : doc.parts) parts[k] = std::move(v);
  OJson& assets = reply["assets"] = OJson::object();
  for (auto& [k, v] : doc.assets) assets[k] = std::move(v);
  reply["id"] = id;
  reply["name"] = name;
  if (doc.manifest_error) reply["manifest_error"] = *doc.manifest_error;
  c.reply.ok(std::move(reply));
}

void save_document_command(Call& c) {
  const std::string id = c.args.at("id").get<std::string>();
  auto path = table(c)->resolve(id);
  if (!path) return c.reply.error(kRefusal);
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());

  auto who = identity::for_save(kAppName);
  nlohmann::json manifest = c.args.at("manifest");
  orvel_container::stamp_saved(manifest, who.producer, who.author);
  auto parts = text_map(c.args.at("parts"));
  orvel_container::stamp_html_heads(parts, who.producer);
  auto assets = text_map(c.args.at("assets"));

  // Under the saving guard: the watcher neither judges the half-written file
  // nor reports our own save.
  orvel_watch::Watcher::Guard guard;
  if (auto w = c.app.state<FileWatch>()) guard = w->watcher().hold(id);
  auto saved = orvel_container::save(text.value(), c.args.at("mime").get<std::string>(), manifest,
                                     parts, assets);
  if (!saved) return c.reply.error(saved.error());
  guard.written();
  guard = {};

  auto last = last_component(text.value());
  record_recent(text.value(), title_of(manifest, last ? *last : text.value()));
  c.reply.ok(text.value());
}

void export_html_command(Call& c) {
  const std::string id = c.args.at("id").get<std::string>();
  auto path = table(c)->resolve(id);
  if (!path) return c.reply.error(kRefusal);
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());

  auto who = identity::for_save(kAppName);
  std::string html =
      orvel_container::html_with_generator(c.args.at("text").get<std::string>(), who.producer);
  orvel_watch::Watcher::Guard guard;
  if (auto w = c.app.state<FileWatch>()) guard = w->watcher().hold(id);
  auto written = orvel_container::write_atomic(text.value(), html);
  if (!written) return c.reply.error(written.error());
  guard.written();
  c.reply.ok(text.value());
}

}  // namespace ruvivudod

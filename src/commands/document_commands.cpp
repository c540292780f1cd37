#include "commands/document_commands.h"

#include <map>

#include "atomic.hpp"
#include "commands/allowed.h"
#include "commands/converting.h"
#include "commands/file_watch.h"
#include "commands/path_text.h"
#include "meta.hpp"
#include "orvel_recent/recent.h"
#include "orvel_signin/identity.h"
#include "package.hpp"
#include "utf8.hpp"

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

// A text as a JSON string: quotes, backslashes and control characters
// escaped, ill-formed UTF-8 replaced by U+FFFD (as the shell's own writer
// does). With `out` null, only counts the bytes it would write.
std::size_t json_string(std::string* out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::size_t size = 2;
  if (out) out->push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
      // Runs of plain ASCII go in one piece.
      std::size_t end = pos + 1;
      while (end < text.size()) {
        const auto e = static_cast<unsigned char>(text[end]);
        if (e < 0x20 || e >= 0x80 || e == '"' || e == '\\') break;
        ++end;
      }
      if (out) out->append(text.substr(pos, end - pos));
      size += end - pos;
      pos = end;
    } else if (b < 0x80) {
      const char* shortcut = b == '"'    ? "\\\""
                             : b == '\\' ? "\\\\"
                             : b == '\n' ? "\\n"
                             : b == '\r' ? "\\r"
                             : b == '\t' ? "\\t"
                                         : nullptr;
      if (shortcut) {
        if (out) out->append(shortcut, 2);
        size += 2;
      } else {
        if (out) out->append({'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]});
        size += 6;
      }
      ++pos;
    } else {
      const std::size_t start = pos;
      if (orvel_container::utf8::next(text, pos) == orvel_container::utf8::kInvalid) {
        if (out) out->append("\xEF\xBF\xBD");
        size += 3;
      } else {
        if (out) out->append(text.substr(start, pos - start));
        size += pos - start;
      }
    }
  }
  if (out) out->push_back('"');
  return size;
}

// The reply of open_document, {manifest, parts, assets, id, name,
// manifest_error?}, written straight into one string of its exact size, each
// part and asset released as soon as it is written: a large package is held
// once, not again as a tree of values and then as text. 32 bytes are left
// spare for the shell's envelope.
std::string document_reply(orvel_container::Document& doc, const std::string& id,
                           const std::string& name) {
  const std::string manifest =
      doc.manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto entries_size = [](const std::map<std::string, std::string>& entries) {
    std::size_t size = 2;
    for (const auto& [k, v] : entries)
      size += json_string(nullptr, k) + 1 + json_string(nullptr, v) + 1;
    return size;
  };
  std::size_t size = 64 + manifest.size() + entries_size(doc.parts) + entries_size(doc.assets) +
                     json_string(nullptr, id) + json_string(nullptr, name) + 32;
  if (doc.manifest_error) size += 20 + json_string(nullptr, *doc.manifest_error);
  std::string out;
  out.reserve(size);
  auto entries = [&](std::map<std::string, std::string>& map) {
    out.push_back('{');
    bool first = true;
    for (auto it = map.begin(); it != map.end(); it = map.erase(it), first = false) {
      if (!first) out.push_back(',');
      json_string(&out, it->first);
      out.push_back(':');
      json_string(&out, it->second);
      std::string().swap(it->second);
    }
    out.push_back('}');
  };
  out.append("{\"manifest\":").append(manifest).append(",\"parts\":");
  entries(doc.parts);
  out.append(",\"assets\":");
  entries(doc.assets);
  out.append(",\"id\":");
  json_string(&out, id);
  out.append(",\"name\":");
  json_string(&out, name);
  if (doc.manifest_error) {
    out.append(",\"manifest_error\":");
    json_string(&out, *doc.manifest_error);
  }
  out.push_back('}');
  return out;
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

  c.reply.ok_json(document_reply(doc, id, name));
}

void save_document_command(Call& c) {
  const std::string id = c.args.at("id").get<std::string>();
  auto path = table(c)->resolve(id);
  if (!path) return c.reply.error(kRefusal);
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());

  auto who = orvel_signin::identity::for_save(kAppName);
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

  auto who = orvel_signin::identity::for_save(kAppName);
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

#include "commands/document_commands.h"

#include <map>

#include "commands/allowed.h"
#include "commands/converting.h"
#include "commands/file_watch.h"
#include "commands/path_text.h"
#include "meta.hpp"
#include "orvel_base/atomic.h"
#include "orvel_base/utf8.h"
#include "orvel_recent/recent.h"
#include "orvel_signin/identity.h"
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

// A text as a JSON string: quotes, backslashes and control characters
// escaped, ill-formed UTF-8 replaced by U+FFFD (as the shell's own writer
// does), and with `ascii` every other character past ASCII as \uXXXX (a
// surrogate pair past U+FFFF). With `out` null, only counts the bytes it
// would write. `units`, when given, is added the UTF-16 code units of what
// it writes.
std::size_t json_string(std::string* out, std::string_view text, bool ascii = false,
                        std::size_t* units = nullptr) {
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
      if (units) *units += end - pos;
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
        if (units) *units += 2;
      } else {
        if (out) out->append({'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]});
        size += 6;
        if (units) *units += 6;
      }
      ++pos;
    } else {
      const std::size_t start = pos;
      char32_t c = orvel_base::utf8::next(text, pos);
      const bool invalid = c == orvel_base::utf8::kInvalid;
      if (invalid) c = 0xFFFD;
      if (ascii) {
        auto escape = [&](unsigned u) {
          if (out)
            out->append(
                {'\\', 'u', hex[u >> 12], hex[(u >> 8) & 15], hex[(u >> 4) & 15], hex[u & 15]});
          size += 6;
        };
        if (c > 0xFFFF) {
          escape(0xD800 + ((c - 0x10000) >> 10));
          escape(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          escape(static_cast<unsigned>(c));
        }
        if (units) *units += c > 0xFFFF ? 12 : 6;
      } else {
        if (invalid) {
          if (out) out->append("\xEF\xBF\xBD");
          size += 3;
        } else {
          if (out) out->append(text.substr(start, pos - start));
          size += pos - start;
        }
        if (units) *units += c > 0xFFFF ? 2 : 1;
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
//
// The engine holds the whole text as one string, in UTF-16 once a single
// character is past Latin-1: a package of photos with one dash in its text
// then took every picture's Base64 at twice its size in both processes. So
// characters past ASCII are written as escapes whenever that makes the text
// shorter than its UTF-16 form (text that is mostly past ASCII stays as it is).
std::string document_reply(orvel_container::Document& doc, const std::string& id,
                           const std::string& name) {
  auto sizes = [&](bool ascii, std::size_t* units) {
    auto entries_size = [&](const std::map<std::string, std::string>& entries) {
      std::size_t size = 2;
      for (const auto& [k, v] : entries)
        size +=
            json_string(nullptr, k, ascii, units) + 1 + json_string(nullptr, v, ascii, units) + 1;
      return size;
    };
    std::size_t size = entries_size(doc.parts) + entries_size(doc.assets) +
                       json_string(nullptr, id, ascii, units) +
                       json_string(nullptr, name, ascii, units);
    if (doc.manifest_error) size += json_string(nullptr, *doc.manifest_error, ascii, units);
    return size;
  };
  auto dump = [&](bool ascii) {
    return doc.manifest.dump(-1, ' ', ascii, nlohmann::json::error_handler_t::replace);
  };
  std::size_t units = 0;
  const std::size_t plain = sizes(false, &units);
  std::string manifest = dump(false);
  const std::string escaped_manifest = dump(true);
  const bool wide = plain != units || manifest != escaped_manifest;
  const std::size_t escaped = sizes(true, nullptr);
  const bool ascii = wide && escaped + escaped_manifest.size() < 2 * (units + manifest.size());
  if (ascii) manifest = escaped_manifest;
  std::size_t size = 64 + manifest.size() + (ascii ? escaped : plain) + 32;
  if (doc.manifest_error) size += 20;
  std::string out;
  out.reserve(size);
  auto entries = [&](std::map<std::string, std::string>& map) {
    out.push_back('{');
    bool first = true;
    for (auto it = map.begin(); it != map.end(); it = map.erase(it), first = false) {
      if (!first) out.push_back(',');
      json_string(&out, it->first, ascii);
      out.push_back(':');
      json_string(&out, it->second, ascii);
      std::string().swap(it->second);
    }
    out.push_back('}');
  };
  out.append("{\"manifest\":").append(manifest).append(",\"parts\":");
  entries(doc.parts);
  out.append(",\"assets\":");
  entries(doc.assets);
  out.append(",\"id\":");
  json_string(&out, id, ascii);
  out.append(",\"name\":");
  json_string(&out, name, ascii);
  if (doc.manifest_error) {
    out.append(",\"manifest_error\":");
    json_string(&out, *doc.manifest_error, ascii);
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
  const std::string name = last ? orvel_base::utf8::lossy(*last) : std::string();
  auto text = exact(*path);
  if (!text) return c.reply.error(text.error());

  // A save of this document killed mid-write may have left its temporary file.
  orvel_base::remove_stale_temporaries(text.value());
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
  auto written = orvel_base::write_atomic(text.value(), html);
  if (!written) return c.reply.error(written.error());
  guard.written();
  c.reply.ok(text.value());
}

}  // namespace ruvivudod

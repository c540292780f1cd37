/*
 * Serves the texts that are linked into the program. Styles and locales come from one JSON text,
 * which the first call to style() or locale() parses into two maps. Those maps are not changed
 * afterwards, so the pointers handed out stay good. The processor, driver and licence need no
 * parsing: their functions return views straight over the linked bytes.
 */
#include "orvel_cite/archive.h"

#include <map>

#include "orvel_cite/csl.h"

// The archive's bytes, linked in by cite_archive.S.
extern "C" {
// Each text is a pair of symbols, its first byte and the place just past its last. The length is
// the difference of the two, so no terminating NUL is counted on.
extern const char orvel_cite_archive_json[];
extern const char orvel_cite_archive_json_end[];
extern const char orvel_cite_citeproc_js[];
extern const char orvel_cite_citeproc_js_end[];
extern const char orvel_cite_driver_js[];
extern const char orvel_cite_driver_js_end[];
extern const char orvel_cite_citeproc_licence[];
extern const char orvel_cite_citeproc_licence_end[];
}

namespace orvel_cite::archive {
namespace {

struct Texts {
  // std::less<> lets find() look up a string_view without building a string for it.
  std::map<std::string, std::string, std::less<>> styles;
  std::map<std::string, std::string, std::less<>> locales;
};

const Texts& texts() {
  // A function-local static is filled once, even when threads race for it. If the parse or at()
  // throws, it stays unset and the next call tries again.
  static const Texts t = [] {
    Texts out;
    const Json all = Json::parse(orvel_cite_archive_json, orvel_cite_archive_json_end);
    for (const auto& [name, xml] : all.at("styles").items())
      out.styles.emplace(name, xml.get<std::string>());
    for (const auto& [lang, xml] : all.at("locales").items())
      out.locales.emplace(lang, xml.get<std::string>());
    return out;
  }();
  return t;
}

const std::string* find(const std::map<std::string, std::string, std::less<>>& in,
                        std::string_view key) {
  auto it = in.find(key);
  return it == in.end() ? nullptr : &it->second;
}

}  // namespace

const std::string* style(std::string_view name) { return find(texts().styles, name); }
const std::string* locale(std::string_view lang) { return find(texts().locales, lang); }

std::string_view citeproc_source() {
  return {orvel_cite_citeproc_js,
          static_cast<std::size_t>(orvel_cite_citeproc_js_end - orvel_cite_citeproc_js)};
}
std::string_view driver_source() {
  return {orvel_cite_driver_js,
          static_cast<std::size_t>(orvel_cite_driver_js_end - orvel_cite_driver_js)};
}
std::string_view citeproc_licence() {
  return {orvel_cite_citeproc_licence,
          static_cast<std::size_t>(orvel_cite_citeproc_licence_end - orvel_cite_citeproc_licence)};
}

}  // namespace orvel_cite::archive

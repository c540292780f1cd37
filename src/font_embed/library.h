// The system-font library: the installed fonts (read once through fontconfig)
// and the faces the page has resolved, held under ids until released. Shared
// by the font commands; each part behind its own lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_fonts/subset.h"
#include "orvel_fonts/system_fonts.h"
#include "orvel_shell/app.h"

namespace ruvivudod::font_embed {

// A resolved face, as the page receives it.
struct ResolvedFont {
  std::string id;  // "f" and 32 hexadecimal digits, from the random source
  std::string family;
  unsigned face_index = 0;
  std::string format;           // "truetype" or "opentype"
  std::string source_data_url;  // the whole face file as a data address
  orvel_shell::OJson to_json() const;
};

class FontLibrary {
 public:
  // Starts reading the installed fonts on a thread of its own, so the event
  // loop never waits for fontconfig; callers that need the list before it is
  // read wait for it.
  void load_in_background();
  // Reads them now (once), on the calling thread.
  void load_now();
  // Uses the given database instead (tests).
  void use(orvel_fonts::FontDatabase db);

  // The database, read first when it has not been; the sentence of the
  // failure when fontconfig could not read it.
  orvel_base::Result<const orvel_fonts::FontDatabase*> database();

  // Holds a face under a new id.
  orvel_base::Result<std::string> hold(const orvel_fonts::SystemFace& face);
  // The held face of an id, or none.
  std::optional<orvel_fonts::SystemFace> held(const std::string& id) const;
  // Drops a held face; false when the id was not held.
  bool release(const std::string& id);

 private:
  std::mutex database_mutex_;
  std::condition_variable loaded_;
  bool loading_ = false;
  std::optional<orvel_base::Result<orvel_fonts::FontDatabase>> database_;

  mutable std::mutex faces_mutex_;
  std::map<std::string, orvel_fonts::SystemFace> faces_;
};

// The four commands of the library.
orvel_base::Result<std::vector<std::string>> list_system_fonts(FontLibrary& library);
orvel_base::Result<ResolvedFont> resolve_system_font(FontLibrary& library,
                                                     const std::vector<std::string>& families,
                                                     std::uint32_t weight, bool italic);
orvel_base::Status release_system_font(FontLibrary& library, const std::string& id);
orvel_base::Result<orvel_fonts::SubsetFont> subset_system_font(
    FontLibrary& library, const std::string& id, const std::vector<std::uint32_t>& codepoints);

// The most bytes of one face a document may carry: the package's media limit.
std::uint64_t face_limit();

}  // namespace ruvivudod::font_embed

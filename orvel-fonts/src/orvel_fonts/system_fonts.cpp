/*
 * Copies the outline fonts Fontconfig lists into a plain vector of faces and answers lookups from
 * that vector alone. load takes the snapshot and releases the Fontconfig objects it made, so a
 * loaded database does not notice fonts installed later. families and match both compare names
 * through lower, and match ranks the faces of a family by slant, then weight, then path.
 */
#include "orvel_fonts/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <algorithm>
#include <map>

namespace orvel_fonts {
using orvel_base::fail;
using orvel_base::Result;

namespace {

// Folds case for use as a comparison key, not for display. Both sides of a comparison must go
// through it.
std::string lower(const std::string& s) {
  gchar* l = g_utf8_casefold(s.c_str(), static_cast<gssize>(s.size()));
  std::string out = l ? l : s;
  g_free(l);
  return out;
}

// Distance of a face's weight from the one wanted, as CSS orders the
// fallbacks: from 400 to 500 first heavier up to 500, then lighter, then
// heavier; below 400 lighter first; above 500 heavier first.
int weight_rank(int want, int have) {
  // Lower is better. Weights lie between 1 and 1000, so a difference stays under 1000 and the
  // added 1000 or 2000 keeps the groups apart. Wanting 400, a 500 ranks 100, a 300 ranks 1100 and
  // a 700 ranks 2300.
  if (have == want) return 0;
  if (want >= 400 && want <= 500) {
    if (have > want && have <= 500) return have - want;
    if (have < want) return 1000 + (want - have);
    return 2000 + (have - want);
  }
  // Wanting 300, a 200 ranks 100 and a 400 ranks 1100; wanting 700, a 900 ranks 200 and a 600
  // ranks 1100.
  if (want < 400) return have < want ? want - have : 1000 + (have - want);
  return have > want ? have - want : 1000 + (want - have);
}

}  // namespace

Result<FontDatabase> FontDatabase::load() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return fail("The system's font list could not be read.");
  // An empty pattern matches every font; the object set names the properties to fetch for each.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* keys = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_WEIGHT,
                                       FC_SLANT, FC_OUTLINE, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, all, keys);
  std::vector<SystemFace> faces;
  // A null set is skipped, so a system without fonts gives an empty database, not a failure.
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcBool outline = FcFalse;
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    if (FcPatternGetBool(p, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
    std::string fmt = reinterpret_cast<const char*>(format);
    if (fmt != "TrueType" && fmt != "CFF") continue;
    SystemFace f;
    f.path = reinterpret_cast<const char*>(file);
    f.format = fmt == "CFF" ? "opentype" : "truetype";
    // These defaults stand when a property is missing or is not a single number, as with a weight
    // range.
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    // Variable faces carry named instances in the high bits of the index.
    f.index = static_cast<unsigned>(index) & 0xFFFF;
    // Fontconfig has its own weight scale, on which bold is 200; the conversion makes that 700.
    // The clamp keeps the range weight_rank relies on.
    f.weight = std::clamp(FcWeightToOpenType(weight), 1, 1000);
    // Oblique faces count as italic too.
    f.italic = slant != FC_SLANT_ROMAN;
    FcChar8* name = nullptr;
    std::string english;
    // Family names and their languages are parallel lists, so the same n reads both, and a skipped
    // name still advances it.
    for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
      std::string s = reinterpret_cast<const char*>(name);
      if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) continue;
      f.names.push_back(s);
      FcChar8* lang = nullptr;
      if (english.empty() && FcPatternGetString(p, FC_FAMILYLANG, n, &lang) == FcResultMatch &&
          std::string(reinterpret_cast<const char*>(lang)) == "en")
        english = s;
    }
    if (f.names.empty()) continue;
    f.family = english.empty() ? f.names.front() : english;
    faces.push_back(std::move(f));
  }
  // The strings read above belong to this set; the faces hold copies, so it can go now.
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(keys);
  FcPatternDestroy(all);
  FcConfigDestroy(config);
  return FontDatabase(std::move(faces));
}

std::vector<std::string> FontDatabase::families() const {
  std::map<std::string, std::string> by_key;
  // The first spelling of a name wins, and the map orders the result by folded name.
  for (const auto& f : faces_) by_key.emplace(lower(f.family), f.family);
  std::vector<std::string> out;
  for (auto& [k, v] : by_key) out.push_back(v);
  return out;
}

Result<SystemFace> FontDatabase::match(const std::vector<std::string>& families, int weight,
                                       bool italic) const {
  weight = std::clamp(weight, 1, 1000);
  // The order of the families decides first: any face of an earlier one beats a perfect match in a
  // later one.
  for (const auto& asked : families) {
    const std::string key = lower(asked);
    const SystemFace* best = nullptr;
    std::pair<int, int> best_rank{0, 0};
    for (const auto& f : faces_) {
      bool named = std::any_of(f.names.begin(), f.names.end(),
                               [&](const std::string& n) { return lower(n) == key; });
      if (!named) continue;
      // Slant outweighs weight. For italic 400, an italic 900 ranks (0, 2500) and beats an upright
      // 400 at (1, 0).
      std::pair<int, int> rank{f.italic == italic ? 0 : 1, weight_rank(weight, f.weight)};
      // Equal ranks go to the lower path, so the choice between files does not depend on the order
      // Fontconfig listed them in.
      if (!best || rank < best_rank || (rank == best_rank && f.path < best->path)) {
        best = &f;
        best_rank = rank;
      }
    }
    if (best) return *best;
  }
  return fail("No installed face matches the selected font");
}

}  // namespace orvel_fonts

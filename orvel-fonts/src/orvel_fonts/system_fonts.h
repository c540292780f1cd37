// The fonts installed on this machine, read once through fontconfig. Only
// outline faces a web engine can draw (TrueType and CFF) are kept.
#pragma once

#include <string>
#include <vector>

#include "orvel_base/result.h"

namespace orvel_fonts {

// One installed face.
struct SystemFace {
  std::string path;                // the font file
  unsigned index = 0;              // the face in a collection
  std::string family;              // the family's English name
  std::vector<std::string> names;  // every name of the family, as fontconfig lists them
  int weight = 400;                // CSS weight, 1 to 1000
  bool italic = false;             // italic or oblique
  std::string format;              // "truetype" or "opentype"
};

class FontDatabase {
 public:
  // Reads fontconfig's configuration and font list (its caches make this
  // quick after the first run; it may still take a moment, so callers keep
  // it off the event loop). Fails with a sentence when fontconfig cannot.
  static orvel_base::Result<FontDatabase> load();
  // A database of the given faces, for tests.
  explicit FontDatabase(std::vector<SystemFace> faces) : faces_(std::move(faces)) {}

  // One name per family (its English one), sorted without regard to case.
  std::vector<std::string> families() const;

  // The installed face of the first family (by any of its names, case
  // ignored) that has one, nearest to the weight and style by the CSS
  // matching rules. Never another family: with none installed it fails with
  // "No installed face matches the selected font".
  orvel_base::Result<SystemFace> match(const std::vector<std::string>& families, int weight,
                                       bool italic) const;

  const std::vector<SystemFace>& faces() const { return faces_; }

 private:
  std::vector<SystemFace> faces_;
};

}  // namespace orvel_fonts

/*
 * Asks fontconfig which family it would really draw and turns the answer into a CSS rule. ui_face
 * takes the family out of GTK's font setting and puts it through installed_family, with sans-serif
 * as the fallback. An empty string stands for "no face" throughout, so one result can be handed to
 * the next function unchecked.
 */
#include "orvel_shell/ui_face.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <strings.h>

namespace orvel_shell {

std::string installed_family(const std::string& family, bool generic) {
  if (family.empty()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!font) return {};
  std::string found;
  FcChar8* name = nullptr;
  if (generic) {
    if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch)
      found = reinterpret_cast<const char*>(name);
  } else {
    // FcFontMatch gives the nearest face even when the family is missing, so only a name equal to
    // the one asked for counts as installed.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) {
        found = family;
        break;
      }
    }
  }
  FcPatternDestroy(font);
  return found;
}

std::string ui_face() {
  std::string desktop;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gchar* name = nullptr;
    g_object_get(settings, "gtk-font-name", &name, nullptr);
    if (name) {
      PangoFontDescription* description = pango_font_description_from_string(name);
      // The family belongs to the description, so it is copied before the description is freed.
      if (const char* family = pango_font_description_get_family(description)) desktop = family;
      pango_font_description_free(description);
      g_free(name);
    }
  }
  std::string face = installed_family(desktop);
  return face.empty() ? installed_family("sans-serif", true) : face;
}

std::string ui_face_rule(std::string_view family) {
  if (family.empty()) return {};
  std::string quoted;
  for (char c : family) {
    // Read as unsigned, since UTF-8 bytes from 0x80 up could be negative as char and be refused as
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return {};
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return ":root { --ov-ui-face: \"" + quoted + "\"; }";
}

}  // namespace orvel_shell

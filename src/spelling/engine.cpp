/*
 * Applies a language and an on/off switch to the web context behind a window's view, then reads
 * both back, so the answer reports what the engine holds rather than what was asked.
 */
#include "spelling/engine.h"

#include <webkit2/webkit2.h>

#include "orvel_shell/shell.h"

namespace ruvivudod {

orvel_base::Result<spelling::SpellState> set_spell_checking(orvel_shell::App& app,
                                                            const std::string& window,
                                                            const std::string& lang, bool enabled) {
  orvel_shell::Shell* shell = app.shell();
  WebKitWebView* view = shell ? shell->web_view(window) : nullptr;
  if (!view) return orvel_base::fail("The calling window has no web view to check spelling in.");
  WebKitWebContext* ctx = webkit_web_view_get_context(view);
  const std::string code = spelling::hunspell_code(lang);
  // A tag that gives no valid code leaves the context's languages as they were; the switch below
  // is still applied.
  if (spelling::valid_code(code)) {
    const gchar* langs[] = {code.c_str(), nullptr};
    webkit_web_context_set_spell_checking_languages(ctx, langs);
  }
  webkit_web_context_set_spell_checking_enabled(ctx, enabled);

  spelling::SpellState s;
  s.enabled = webkit_web_context_get_spell_checking_enabled(ctx);
  // The engine keeps only the languages it has a dictionary for.
  if (const gchar* const* took = webkit_web_context_get_spell_checking_languages(ctx))
    for (auto p = took; *p; ++p) s.languages.emplace_back(*p);
  // The sentence quotes the tag as asked, not the converted code, and is set even when checking
  // was switched off.
  if (s.languages.empty()) s.missing = "There is no dictionary for " + lang + " on this computer";
  return s;
}

}  // namespace ruvivudod

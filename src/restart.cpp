#include "restart.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "commands/folders.h"
#include "commands/path_text.h"
#include "orvel_shell/shell.h"
#include "recovery/commands.hpp"
#include "states.h"

namespace ruvivudod {

namespace {

// One window's page: the facts its next load is started with, until that
// load has finished.
struct Watch {
  orvel_shell::App* app = nullptr;
  WebKitUserScript* facts = nullptr;
  // When the page was last restarted (monotonic microseconds, 0 for never).
  gint64 restarted_at = 0;
};

// A page that ends again this soon after a restart is taken to have been
// ended by what it reopened, which is then not reopened again.
constexpr gint64 kTooSoon = 60 * G_USEC_PER_SEC;

const char* why(WebKitWebProcessTerminationReason reason) {
  return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "crash";
}

// What the page is told at its restart: why, the document's id and name,
// and its last recovery copy as `read_recovery` gives one.
recovery::Json restart_facts(orvel_shell::App& app, WebKitWebProcessTerminationReason reason) {
  recovery::Json facts = {{"reason", why(reason)}};
  auto working = app.state<recovery::Working>();
  auto held = app.state<recovery::Held>();
  auto allowed = app.state<Allowed>();
  auto last = working ? working->last() : std::nullopt;
  if (!last || !held || !allowed) return facts;
  facts["id"] = last->id;
  if (!last->id.empty())
    if (auto path = allowed->resolve(last->id)) facts["name"] = display_name(*path);
  if (!last->copy) return facts;
  recovery::Env env{*held,
                    [allowed](const std::string& id) -> std::optional<std::filesystem::path> {
                      auto p = allowed->resolve(id);
                      if (!p) return std::nullopt;
                      return std::filesystem::path(*p);
                    },
                    local_data_folder};
  auto copy = recovery::read_own(env, last->id);
  if (copy && !copy->is_null()) facts["copy"] = std::move(*copy);
  return facts;
}

void forget_facts(WebKitWebView* view, Watch* watch) {
  if (!watch->facts) return;
  webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view),
                                            watch->facts);
  webkit_user_script_unref(watch->facts);
  watch->facts = nullptr;
}

void on_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  // Ended on purpose by the program itself: nothing to restart.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  forget_facts(view, watch);
  const gint64 now = g_get_monotonic_time();
  const bool again = watch->restarted_at != 0 && now - watch->restarted_at < kTooSoon;
  watch->restarted_at = now;
  recovery::Json facts = again ? recovery::Json{{"reason", why(reason)}, {"again", true}}
                               : restart_facts(*watch->app, reason);
  // ensure_ascii keeps U+2028 and U+2029 out of the script text.
  const std::string script = "Object.defineProperty(window,'__ORVEL_RESTART__',{value:" +
                             facts.dump(-1, ' ', true, recovery::Json::error_handler_t::replace) +
                             ",configurable:true});";
  watch->facts =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view),
                                         watch->facts);
  webkit_web_view_reload(view);
}

// The facts start one load only.
void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) forget_facts(view, static_cast<Watch*>(data));
}

}  // namespace

void restart_after_crash(orvel_shell::App& app) {
  orvel_shell::Shell* shell = app.shell();
  if (!shell) return;
  if (auto conversion = app.state<convert::ConvertState>()) {
    std::lock_guard lock(conversion->mutex);
    if (conversion->job) return;
  }
  for (const std::string& label : shell->window_labels()) {
    WebKitWebView* view = shell->web_view(label);
    if (!view) continue;
    // Lives as long as the view.
    auto* watch = new Watch{&app, nullptr};
    g_object_set_data_full(G_OBJECT(view), "ruvivudod-restart", watch, [](gpointer p) {
      auto* w = static_cast<Watch*>(p);
      if (w->facts) webkit_user_script_unref(w->facts);
      delete w;
    });
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_ended), watch);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), watch);
  }
}

}  // namespace ruvivudod

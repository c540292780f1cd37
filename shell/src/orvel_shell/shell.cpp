#include "orvel_shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel_base/json.h"
#include "orvel_base/xdg.h"
#include "orvel_shell/bench_script.h"
#include "orvel_shell/shell_window.h"
#include "orvel_shell/stages.h"
#include "orvel_shell/ui_face.h"

namespace orvel_shell {

namespace {

// Answers longer than this (bytes of JSON text) are parked for the page to
// fetch; if one cannot be, it is handed to the engine from a script context
// made for it alone (see on_message).
constexpr std::size_t kLargeReplyBytes = std::size_t{8} << 20;

bool same_origin(const char* uri, const std::string& origin) {
  if (!uri) return false;
  std::string_view u(uri);
  return u.substr(0, origin.size()) == origin &&
         (u.size() == origin.size() || u[origin.size()] == '/' || u[origin.size()] == '?' ||
          u[origin.size()] == '#');
}

// The reply's JSON text, {"ok": true, "value": …} or {"ok": false, "error":
// text}, built without copying the value. A text too long for the page to
// take in is replaced by a refusal naming its size.
std::string reply_text(Reply r) {
  std::string text;
  if (r.ok && !r.json.empty()) {
    // In place: with the spare capacity the writer left, nothing is copied.
    text = std::move(r.json);
    text.insert(0, "{\"ok\":true,\"value\":");
    text.push_back('}');
  } else {
    OJson envelope = OJson::object();
    envelope["ok"] = r.ok;
    if (r.ok)
      envelope["value"] = std::move(r.value);
    else
      envelope["error"] = std::move(r.error);
    text = envelope.dump(-1, ' ', false, OJson::error_handler_t::replace);
  }
  if (text.size() <= kMaxReplyBytes) return text;
  OJson refusal = OJson::object();
  refusal["ok"] = false;
  refusal["error"] = "The answer is " + std::to_string(text.size() >> 20) + " MB, more than the " +
                     std::to_string(kMaxReplyBytes >> 20) +
                     " MB the editor page can take in at once, so it was not sent.";
  return refusal.dump();
}

std::string event_script(const OJson& message) {
  // ensure_ascii keeps U+2028 and U+2029 out of the script text.
  return "window.__ORVEL__&&window.__ORVEL__.__dispatch(" +
         message.dump(-1, ' ', true, OJson::error_handler_t::replace) + ");";
}

// Whether the desktop asks applications for their dark look.
bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

}  // namespace

void ShellWindow::create(WebKitWebContext* web_context) {
  const Context& ctx = shell_.context();
  content_ = webkit_user_content_manager_new();
  for (const std::string& source : ctx.init_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }
  if (stages::enabled()) {
    WebKitUserScript* script =
        webkit_user_script_new(bench_stages_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_, "script-message-received::orvelStages", G_CALLBACK(on_page_stage),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler(content_, "orvelStages");
  }
  g_signal_connect(content_, "script-message-with-reply-received::orvel", G_CALLBACK(on_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "orvel",
                                                                         nullptr);
  // Nothing listens on it: its presence is the test switch the page can see.
  if (ctx.automation)
    webkit_user_content_manager_register_script_message_handler(content_, kTestingHandler);
  g_signal_connect(content_, (std::string("script-message-received::") + kTypingHandler).c_str(),
                   G_CALLBACK(on_takes_typing), this);
  webkit_user_content_manager_register_script_message_handler(content_, kTypingHandler);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (!composited(ctx.automation))
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (std::getenv("ORVEL_CONSOLE"))
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content_,
      "settings", settings, "is-controlled-by-automation", ctx.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content_);  // the view holds it
  stages::mark("web view made");
  // The page's background from the start: no frame of another colour shows
  // while the web process starts and the page is read.
  const std::string& background = prefers_dark() && !config_.background_dark.empty()
                                      ? config_.background_dark
                                      : config_.background;

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);
  if (stages::enabled()) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_stage), nullptr);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_crash_stage), nullptr);
  }
  // Connected before the view's own handlers run, so a held key never
  // reaches the engine before the page can take it.
  g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(view_, "key-release-event", G_CALLBACK(on_key), this);
  hold_timer_ = g_timeout_add(kKeyHoldLimitMs, on_hold_limit, this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_default_size(window_, config_.width, config_.height);
  if (config_.min_width > 0 || config_.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = config_.min_width;
    geometry.min_height = config_.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window_, config_.resizable);
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, config_.skip_taskbar);
  gtk_window_set_accept_focus(window_, config_.focus);
  gtk_window_set_focus_on_map(window_, config_.focus);
  if (ctx.icon_rgba.size() == 32 * 32 * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(ctx.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               32, 32, 32 * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
  if (config_.maximized) gtk_window_maximize(window_);
  GdkRGBA rgba;
  if (!background.empty() && gdk_rgba_parse(&rgba, background.c_str())) {
    webkit_web_view_set_background_color(view_, &rgba);
    // The window itself too: it shows until the view draws for the first time.
    GtkCssProvider* css = gtk_css_provider_new();
    std::string rule = "* { background-color: " + background + "; }";
    if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr))
      gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                     GTK_STYLE_PROVIDER(css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  if (stages::enabled()) g_signal_connect(window_, "map-event", G_CALLBACK(on_map_stage), nullptr);
  gtk_widget_realize(GTK_WIDGET(window_));
  // And the window system's own window, which shows when it is mapped.
  if (!background.empty() && gdk_rgba_parse(&rgba, background.c_str())) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(GTK_WIDGET(window_)), &rgba);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (config_.visible)
    gtk_widget_show_all(GTK_WIDGET(window_));
  else
    gtk_widget_show(GTK_WIDGET(view_));
  if (config_.visible && config_.focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
  stages::mark("window shown");
}

void ShellWindow::add_start_script(const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
}

void ShellWindow::add_style_sheet(const std::string& css) {
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content_, sheet);
  webkit_user_style_sheet_unref(sheet);
}

void ShellWindow::load() {
  std::string uri = shell_.context().origin() + "/" + config_.url;
  stages::mark("page requested");
  webkit_web_view_load_uri(view_, uri.c_str());
}

void ShellWindow::on_page_stage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* s = jsc_value_to_string(value);
  Json stage = Json::parse(s, nullptr, false);
  g_free(s);
  if (!stage.is_array() || stage.size() != 3 || !stage[0].is_number() || !stage[1].is_string() ||
      !stage[2].is_string())
    return;
  // The page's clock is the epoch; ours starts with the process.
  double epoch_now = static_cast<double>(g_get_real_time()) / 1000.0;
  double at = stages::now_ms() - (epoch_now - stage[0].get<double>());
  stages::mark_at(at, stage[1].get<std::string>(), stage[2].get<std::string>());
}

void ShellWindow::on_load_stage(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  static const char* const names[] = {"load started", "load redirected", "load committed",
                                      "load finished"};
  stages::mark(names[event]);
}

void ShellWindow::on_crash_stage(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
  stages::mark("web process ended");
}

gboolean ShellWindow::on_map_stage(GtkWidget*, GdkEvent*, gpointer) {
  stages::mark("window mapped");
  return FALSE;
}

gboolean ShellWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  // Only the application's own pages may speak to the native side.
  bool local = same_origin(webkit_web_view_get_uri(self->view_), self->shell_.context().origin());
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  Shell* shell = &self->shell_;
  Responder responder([shell, js, reply](Reply r) {
    std::string json = reply_text(std::move(r));
    shell->app().on_main([shell, js, reply, json = std::move(json)]() mutable {
      // A large answer (a package of photos is hundreds of MB) waits for the
      // page to fetch it from our scheme: through the channel it was copied
      // into the engine's string and again into its message (a 166 MB answer
      // took 3.4 s to be on its way, besides its copies).
      // Its long strings wait apart, so that the page never holds the whole
      // text and all it parsed from it at once; what is left is parked in
      // turn when it is still large.
      std::optional<ParkedReplies::Parked> parked;
      if (json.size() > kLargeReplyBytes) {
        if (auto left = shell->parked().park_apart(json)) {
          json = std::move(*left);
          shell->drop_parked_later();
        }
      }
      if (json.size() > kLargeReplyBytes) parked = shell->parked().park(json);
      if (parked) {
        json = parked_marker(*parked);
        shell->drop_parked_later();
      }
      // Made in a context of its own, dropped as soon as the answer is on its
      // way: in the message's context a large string stayed until that
      // context's next collection, seconds later.
      JSCContext* own = json.size() > kLargeReplyBytes ? jsc_context_new() : nullptr;
      JSCValue* v = jsc_value_new_string(own ? own : js, json.c_str());
      std::string().swap(json);  // the engine holds its own copy now
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      if (own) g_object_unref(own);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });
  self->shell_.handle_message(*self, std::move(text), local, std::move(responder));
  return TRUE;
}

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    std::string_view u = uri ? uri : "";
    bool own = same_origin(uri, self->shell_.context().origin());
    // The document frame is filled through srcdoc; nothing else may load,
    // and nothing leaves the application's origin.
    bool frame_doc = u == "about:srcdoc" || u == "about:blank";
    if (!(own || frame_doc)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void ShellWindow::on_title(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  const char* title = webkit_web_view_get_title(self->view_);
  if (title && *title) gtk_window_set_title(self->window_, title);
}

gboolean ShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (self->destroying) return FALSE;
  auto it = self->listeners_.find("orvel://close-requested");
  if (it != self->listeners_.end() && it->second > 0) {
    // The page decides; it ends the window with its destroy operation.
    self->evaluate(event_script(OJson{{"event", "orvel://close-requested"}, {"payload", nullptr}}));
    return TRUE;
  }
  return FALSE;
}

void ShellWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->window_ = nullptr;
  self->view_ = nullptr;
  bool any = false;
  for (auto& [label, w] : self->shell_.windows_)
    if (w->window_) any = true;
  if (!any) self->shell_.quit(self->shell_.exit_code());
}

gboolean ShellWindow::on_key(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (self->takes_typing_) return FALSE;
  if (self->held_keys_.size() < kMaxHeldKeys) self->held_keys_.push_back(gdk_event_copy(event));
  return TRUE;
}

void ShellWindow::on_takes_typing(WebKitUserContentManager*, WebKitJavascriptResult*,
                                  gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (!self->view_ ||
      !same_origin(webkit_web_view_get_uri(self->view_), self->shell_.context().origin()))
    return;
  self->release_keys();
}

gboolean ShellWindow::on_hold_limit(gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->hold_timer_ = 0;
  self->release_keys();
  return G_SOURCE_REMOVE;
}

void ShellWindow::release_keys() {
  if (takes_typing_) return;
  takes_typing_ = true;
  if (hold_timer_) g_source_remove(hold_timer_);
  hold_timer_ = 0;
  std::vector<GdkEvent*> keys;
  keys.swap(held_keys_);
  for (GdkEvent* key : keys) {
    if (view_) gtk_widget_event(GTK_WIDGET(view_), key);
    gdk_event_free(key);
  }
}

void ShellWindow::drop_held_keys() {
  if (hold_timer_) g_source_remove(hold_timer_);
  hold_timer_ = 0;
  for (GdkEvent* key : held_keys_) gdk_event_free(key);
  held_keys_.clear();
}

gboolean ShellWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (event->width != self->last_width_ || event->height != self->last_height_) {
    self->last_width_ = event->width;
    self->last_height_ = event->height;
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(self->window_));
    self->evaluate(event_script(
        OJson{{"event", "orvel://resize"},
              {"payload", {{"width", event->width * scale}, {"height", event->height * scale}}}}));
  }
  return FALSE;
}

gboolean ShellWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->evaluate(event_script(OJson{{"event", "orvel://focus"}, {"payload", event->in != 0}}));
  return FALSE;
}

// ---------------------------------------------------------------------------

namespace {

void finish_not_found(WebKitURISchemeRequest* request, const char* why) {
  GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, err);
  g_error_free(err);
}

// Answers with `bytes`, which the engine reads from where they are (taken).
void finish_with(WebKitURISchemeRequest* request, GBytes* bytes, int status,
                 const std::string& content_type,
                 const std::vector<std::pair<std::string, std::string>>& headers) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers)
    soup_message_headers_append(soup, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A piece of a parked reply, once; one not parked (or already fetched) is
// not found. The piece shares the reply's memory until the engine drops it.
void serve_parked(WebKitURISchemeRequest* request, const std::string& origin,
                  std::optional<ParkedReplies::Piece> piece) {
  if (!piece) return finish_not_found(request, "no such reply");
  auto* held = new std::shared_ptr<const std::string>(piece->text);
  GBytes* bytes = g_bytes_new_with_free_func(
      (*held)->data() + piece->offset, piece->length,
      [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, held);
  // The scheme is CORS-enabled, so even the page's own fetch is checked.
  finish_with(request, bytes, 200, "application/octet-stream",
              {{"Cache-Control", "no-store"}, {"Access-Control-Allow-Origin", origin}});
}

// A long string of a command to come, sent ahead of it (POST, its UTF-8
// text as the body), kept until the command takes it.
void take_sent_apart(WebKitURISchemeRequest* request, Shell& shell, std::string_view name) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  std::string text;
  bool read = method && std::string_view(method) == "POST" && body;
  if (read) {
    char chunk[1 << 16];
    for (;;) {
      gssize n = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr);
      if (n < 0 || text.size() + static_cast<std::size_t>(n) > SentApart::kMostHeld) {
        read = false;
        break;
      }
      if (n == 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
  }
  if (body) g_object_unref(body);
  if (!read || !shell.sent_apart().put(name, std::move(text)))
    return finish_not_found(request, "not taken");
  shell.drop_parked_later();
  finish_with(
      request, g_bytes_new(nullptr, 0), 200, "text/plain",
      {{"Cache-Control", "no-store"}, {"Access-Control-Allow-Origin", shell.context().origin()}});
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const Context& ctx = shell->context();
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!same_origin(uri, ctx.origin())) return finish_not_found(request, "unknown host");
  std::string_view path(uri);
  path.remove_prefix(ctx.origin().size());
  if (path.substr(0, kApartPath.size()) == kApartPath) {
    take_sent_apart(request, *shell, path.substr(kApartPath.size()));
    return;
  }
  if (path.substr(0, kParkedPath.size()) == kParkedPath) {
    serve_parked(request, ctx.origin(), shell->parked().take(path.substr(kParkedPath.size())));
    return;
  }
  double asked = stages::now_ms();
  AssetResponse r = resolve_asset(*ctx.assets, uri, ctx.origin(), ctx.csp);
  if (stages::enabled()) {
    stages::mark_at(asked, "asset",
                    std::string(path) + " " + std::to_string(r.body.size()) +
                        " bytes, unpacked in " +
                        std::to_string(stages::now_ms() - asked).substr(0, 5) + " ms");
  }
  // The body is handed over, not copied (a font is half a megabyte).
  auto* body = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  finish_with(request, bytes, r.status, r.content_type, r.headers);
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  return shell->web_view("main");
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->context().product_name.c_str());
  webkit_application_info_set_version(info, 0, 8, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}

}  // namespace

Shell::Shell(App& app, Context context, CommandHandler handler, SetupStep setup)
    : app_(app),
      context_(std::move(context)),
      handler_(std::move(handler)),
      setup_(std::move(setup)) {
  app_.attach(this);
}

Shell::~Shell() {
  if (parked_timer_) g_source_remove(parked_timer_);
  windows_.clear();
  if (web_context_) g_object_unref(web_context_);
  app_.attach(nullptr);
}

std::string Shell::run() {
  if (!gtk_init_check(nullptr, nullptr)) return "failed to initialise GTK (is there a display?)";
  stages::mark("toolkit and display");
  // The page's storage lives in the application's data and cache folders;
  // without them (neither the XDG variables nor HOME name one) it is kept
  // for this run only, never in a folder others share.
  auto data = orvel_base::xdg_data_home(), cache = orvel_base::xdg_cache_home();
  WebKitWebsiteDataManager* manager =
      data && cache
          ? webkit_website_data_manager_new(
                "base-data-directory", (*data / context_.identifier / "webview").c_str(),
                "base-cache-directory", (*cache / context_.identifier / "webview").c_str(), nullptr)
          : webkit_website_data_manager_new_ephemeral();
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // One page that never goes back or forward, but with a small memory cache:
  // without one the engine drops what its preload scanner fetched while the
  // markup was read and asks for every script a second time, one after
  // another, as the parser reaches it (about 2 ms each, 80 of them).
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  webkit_web_context_register_uri_scheme(web_context_, context_.scheme.c_str(), on_scheme_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, context_.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, context_.scheme.c_str());
  // Not registered as local: the engine keeps short picture addresses (blob:)
  // made by a page of a local scheme apart from that page, so none loaded. No
  // other page is ever shown here, and the page's policies refuse file: loads.
  if (stages::enabled())
    g_signal_connect(
        web_context_, "initialize-web-extensions",
        G_CALLBACK(+[](WebKitWebContext*, gpointer) { stages::mark("web process spawned"); }),
        nullptr);
  stages::mark("web context made");
  if (context_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  for (const WindowConfig& config : context_.windows) {
    auto window = std::make_unique<ShellWindow>(*this, config);
    window->create(web_context_);
    windows_[config.label] = std::move(window);
  }
  if (setup_) setup_(app_);
  stages::mark("setup step done");
  std::string facts = startup_facts_script();
  stages::mark("start-up facts");
  for (auto& [label, window] : windows_) {
    if (!facts.empty()) window->add_start_script(facts);
    window->load();
  }
  // Found while the web process starts: the page's first style resolution
  // is hundreds of milliseconds away.
  const std::string face = ui_face_rule(ui_face());
  stages::mark("window face", face);
  if (!face.empty())
    for (auto& [label, window] : windows_) window->add_style_sheet(face);
  if (!quitting_) gtk_main();
  return {};
}

void Shell::drop_parked_later() {
  if (parked_timer_) return;
  parked_timer_ = g_timeout_add_seconds(
      static_cast<guint>(ParkedReplies::kKeep.count()) + 1,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<Shell*>(data);
        self->parked_timer_ = 0;
        self->parked_.drop_stale();
        self->sent_apart_.drop_stale();
        if (self->parked_.size() || self->sent_apart_.size()) self->drop_parked_later();
        return G_SOURCE_REMOVE;
      },
      this);
}

std::string Shell::startup_facts_script() {
  if (!handler_ || context_.startup_commands.empty() || windows_.empty()) return {};
  std::string facts;
  for (const std::string& name : context_.startup_commands) {
    Invocation inv;
    inv.window = windows_.begin()->first;
    inv.origin = context_.origin();
    inv.cmd = name;
    inv.args = Json::object();
    // A command that answers later (off the main loop) is left to the page
    // to ask in the ordinary way.
    auto reply = std::make_shared<std::optional<std::string>>();
    double asked = stages::now_ms();
    handler_(app_, std::move(inv),
             Responder([reply](Reply r) { *reply = reply_text(std::move(r)); }));
    if (stages::enabled())
      stages::mark_at(asked, "start-up fact",
                      name + (*reply ? " in " : " left to the page after ") +
                          std::to_string(stages::now_ms() - asked).substr(0, 5) + " ms");
    if (!*reply) continue;
    facts += (facts.empty() ? "" : ",") + OJson(name).dump() + ":" + **reply;
  }
  if (facts.empty()) return {};
  // Not enumerable, and taken apart by the page's interface object as it
  // hands each reply out.
  return "Object.defineProperty(window,'__ORVEL_START__',{value:{" + facts +
         "},configurable:true});";
}

void Shell::quit(int code) {
  exit_code_ = code;
  if (!quitting_) {
    quitting_ = true;
    if (gtk_main_level() > 0) gtk_main_quit();
  }
}

GtkWindow* Shell::gtk_window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->gtk();
}

WebKitWebView* Shell::web_view(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->view();
}

void Shell::dispatch_event(const std::string& event, const OJson& payload) {
  std::string script = event_script(OJson{{"event", event}, {"payload", payload}});
  for (auto& [label, window] : windows_) window->evaluate(script);
}

Shell::Read Shell::read_message(const std::string& text) {
  Read read;
  // Nothing that recurses over the arguments (reading, copying, writing them)
  // ever meets a deeper value than this.
  if (orvel_base::json_nesting(text) > kMaxMessageDepth) {
    read.refusal = orvel_base::nested_too_deep("the command message", kMaxMessageDepth);
    return read;
  }
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("cmd") ||
      !message["cmd"].is_string()) {
    read.refusal = "malformed command message";
    return read;
  }
  read.cmd = message["cmd"].get<std::string>();
  // Moved, not copied: a Word model in the arguments can be hundreds of megabytes.
  auto args = message.find("args");
  read.args = args != message.end() && !args->is_null() ? std::move(*args) : Json::object();
  auto apart = message.find("apart");
  if (apart != message.end()) {
    if (!apart->is_array() || !std::all_of(apart->begin(), apart->end(),
                                           [](const Json& name) { return name.is_string(); })) {
      read.refusal = "malformed command message";
      return read;
    }
    for (const Json& name : *apart) read.apart.push_back(name.get<std::string>());
  }
  return read;
}

void Shell::handle_message(ShellWindow& window, std::string text, bool local_origin,
                           Responder responder) {
  const bool large = text.size() >= kLargeMessageBytes;
  if (!large && inbox_.empty()) {
    dispatch(window, read_message(text), local_origin, std::move(responder));
    return;
  }
  // A small one is read at once and waits behind the large one before it.
  inbox_.push_back(Inbound{++last_inbound_, window.alive(), &window, local_origin,
                           std::move(responder),
                           large ? nullptr : std::make_shared<Read>(read_message(text))});
  if (!large) return;
  // The app outlives the shell; the shell is asked for only while it lives.
  std::weak_ptr<int> alive = alive_;
  App* app = &app_;
  app_.run_blocking([this, app, alive, id = last_inbound_, text = std::move(text)]() mutable {
    auto read = std::make_shared<Read>(read_message(text));
    std::string().swap(text);
    app->on_main([this, alive, id, read]() {
      if (alive.expired()) return;
      for (Inbound& waiting : inbox_) {
        if (waiting.id == id) {
          waiting.read = read;
          break;
        }
      }
      drain_inbox();
    });
  });
}

// Hands on the messages at the front of the inbox that are read, in order.
void Shell::drain_inbox() {
  while (!inbox_.empty() && inbox_.front().read) {
    Inbound in = std::move(inbox_.front());
    inbox_.pop_front();
    if (in.window_alive.expired()) {
      in.responder.error("the window that sent this message is gone");
      continue;
    }
    dispatch(*in.window, std::move(*in.read), in.local, std::move(in.responder));
  }
}

void Shell::dispatch(ShellWindow& window, Read read, bool local_origin, Responder responder) {
  if (read.refusal.empty() && !read.apart.empty())
    read.refusal = sent_apart_.fill(read.args, read.apart);
  if (!read.refusal.empty()) {
    responder.error(read.refusal);
    return;
  }
  Invocation inv;
  inv.window = window.config().label;
  inv.origin = local_origin ? context_.origin() : std::string();
  inv.cmd = std::move(read.cmd);
  inv.args = std::move(read.args);
  if (is_shell_operation(inv.cmd)) {
    if (auto allowed = context_.acl.check(inv.cmd, inv.window, local_origin); !allowed) {
      responder.error(allowed.error());
      return;
    }
    shell_operation(window, inv, std::move(responder));
    return;
  }
  if (!local_origin) {
    responder.error("Command " + inv.cmd + " not allowed by ACL");
    return;
  }
  if (!handler_) {
    responder.error("Command " + inv.cmd + " not found");
    return;
  }
  handler_(app_, std::move(inv), std::move(responder));
}

}  // namespace orvel_shell

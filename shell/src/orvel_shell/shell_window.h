// One GTK window holding one web view. Private to the shell.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvel_shell/shell.h"

namespace orvel_shell {

// One GTK window holding one web view.
class ShellWindow {
 public:
  ShellWindow(Shell& shell, const WindowConfig& config) : shell_(shell), config_(config) {}
  ~ShellWindow() {
    drop_held_keys();
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

  void create(WebKitWebContext* web_context);
  void load();
  // Adds a script run at document start in the top frame, after those added before.
  void add_start_script(const std::string& source);
  // A style sheet for the top frame, from its next style resolution on.
  void add_style_sheet(const std::string& css);
  void evaluate(const std::string& script) {
    if (view_)
      webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
  }

  const WindowConfig& config() const { return config_; }
  GtkWindow* gtk() const { return window_; }
  WebKitWebView* view() const { return view_; }
  std::map<std::string, int>& listeners() { return listeners_; }
  // Expires with the window: a message read on the pool finds out so.
  std::weak_ptr<int> alive() const { return alive_; }
  bool destroying = false;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
  static void on_title(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);
  // The bench switch's stages (stages.h).
  static void on_page_stage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer);
  static void on_load_stage(WebKitWebView*, WebKitLoadEvent event, gpointer);
  static void on_crash_stage(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean on_map_stage(GtkWidget*, GdkEvent*, gpointer);

  static gboolean on_key(GtkWidget*, GdkEvent* event, gpointer self);
  static void on_takes_typing(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean on_hold_limit(gpointer self);

  // Hands the held keys to the web view in the order they came and lets
  // every later key through.
  void release_keys();
  void drop_held_keys();

  Shell& shell_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::map<std::string, int> listeners_;  // events the page listens to, with counts
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  int last_width_ = 0, last_height_ = 0;
  // Keys typed before the page takes typing (copies, in order), and the
  // timer that releases them when the page never says so.
  bool takes_typing_ = false;
  std::vector<GdkEvent*> held_keys_;
  guint hold_timer_ = 0;
};

}  // namespace orvel_shell

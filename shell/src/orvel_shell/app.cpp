/*
 * Carries command replies and application work between threads. A Responder passes one reply to
 * its callback, and sends "no reply" if it is destroyed or assigned over before answering. App
 * gives blocking work to the pool and queues main-thread work on the GLib loop; emit() takes that
 * second path, so an event that runs when no shell is attached is dropped.
 */
#include "orvel_shell/app.h"

#include <glib.h>

#include <algorithm>
#include <thread>

#include "orvel_shell/shell.h"
#include "orvel_shell/thread_pool.h"

namespace orvel_shell {

Responder::Responder(std::function<void(Reply)> deliver) : deliver_(std::move(deliver)) {}
Responder::Responder(Responder&& o) noexcept : deliver_(std::move(o.deliver_)) {
  // A moved-from std::function has an unspecified state, so it is emptied here; otherwise both
  // responders might answer.
  o.deliver_ = nullptr;
}
Responder& Responder::operator=(Responder&& o) noexcept {
  if (this != &o) {
    if (deliver_) error("no reply");
    deliver_ = std::move(o.deliver_);
    o.deliver_ = nullptr;
  }
  return *this;
}
Responder::~Responder() {
  if (deliver_) error("no reply");
}

void Responder::ok(OJson value) {
  if (!deliver_) return;
  // The callback is taken out before it is called, so a second answer, even one made from inside
  // the callback, finds nothing to call.
  auto d = std::move(deliver_);
  deliver_ = nullptr;
  d(Reply{true, std::move(value), {}, {}});
}

void Responder::ok_json(std::string text) {
  if (!deliver_) return;
  auto d = std::move(deliver_);
  deliver_ = nullptr;
  d(Reply{true, nullptr, {}, std::move(text)});
}

void Responder::error(std::string text) {
  if (!deliver_) return;
  auto d = std::move(deliver_);
  deliver_ = nullptr;
  d(Reply{false, nullptr, std::move(text), {}});
}

// hardware_concurrency() may return 0 when the count is unknown; the clamp then gives 2 workers,
// and 16 cores give 8.
App::App()
    : pool_(std::make_unique<ThreadPool>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u))) {
}
App::~App() = default;

void App::run_blocking(std::function<void()> work) { pool_->post(std::move(work)); }

namespace {
gboolean run_posted(gpointer data) {
  // The pointer takes back the function allocated in on_main(), and removing the source afterwards
  // makes it run once.
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(data));
  (*fn)();
  return G_SOURCE_REMOVE;
}
}  // namespace

// Always through an idle source on the default context: g_main_context_invoke
// would run the function at once on a worker thread that manages to acquire
// the default context while the main thread is not iterating it.
void App::on_main(std::function<void()> fn) {
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority, where busy event handling could hold the work back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(fn)), nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void App::emit(const std::string& event, const OJson& payload) {
  // Event and payload are captured by value, because the caller's references may be gone when the
  // loop runs this.
  on_main([this, event, payload] {
    if (shell_) shell_->dispatch_event(event, payload);
  });
}

GtkWindow* App::main_gtk_window() const { return shell_ ? shell_->gtk_window("main") : nullptr; }

}  // namespace orvel_shell

// LOCAL STAND-IN for the shell's application seam, written from the shell's
// published interface so the command surface can compile and be tested before
// the shell itself is merged. It is replaced wholesale by the real header when
// the shell lands; nothing outside this header relies on its internals.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeindex>
#include <utility>

namespace orvel_shell {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

struct Invocation {
  std::string cmd;
  Json args = Json::object();
  std::string window = "main";
  std::string origin = "ruvivudod://localhost";
};

struct Reply {
  bool ok;
  OJson value;
  std::string error;
};

// Answers the page exactly once; movable; may be answered from any thread.
class Responder {
 public:
  explicit Responder(std::function<void(Reply)> deliver)
      : state_(std::make_shared<State>()) {
    state_->deliver = std::move(deliver);
  }
  void ok(OJson value = nullptr) { finish(Reply{true, std::move(value), {}}); }
  void error(std::string text) { finish(Reply{false, nullptr, std::move(text)}); }
  bool answered() const { return state_ && state_->answered.load(); }

 private:
  struct State {
    std::function<void(Reply)> deliver;
    std::atomic<bool> answered{false};
  };
  void finish(Reply reply) {
    if (!state_ || state_->answered.exchange(true)) return;
    if (state_->deliver) state_->deliver(std::move(reply));
  }
  std::shared_ptr<State> state_;
};

class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = states_.emplace(std::type_index(typeid(T)), std::move(state));
    if (!inserted) throw std::logic_error("state registered twice");
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }
  void emit(const std::string&, const Json&) {}
  void run_blocking(std::function<void()> work) { std::thread(std::move(work)).detach(); }
  void on_main(std::function<void()> fn) {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(data));
          (*f)();
          return G_SOURCE_REMOVE;
        },
        boxed);
  }
  GtkWindow* main_gtk_window() const { return nullptr; }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

using CommandHandler = std::function<void(App&, Invocation, Responder)>;

}  // namespace orvel_shell

/*
 * Shows a native file dialog and answers the command once the person responds. open_chooser builds
 * the dialog, moves the request, the id table and the responder into a heap-allocated Pending, and
 * returns; on_response later takes that object back, lets answer send the reply, and releases
 * everything. Chosen paths reach the page only as ids from Allowed. The last folder is
 * process-wide state behind a mutex, written by answer and read when the next dialog is set up.
 */
#include "commands/choosers.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <mutex>

#include "commands/path_text.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace ruvivudod {
namespace {

// Guards g_folder, which is empty until a first file has been chosen.
std::mutex g_folder_mutex;
std::string g_folder;

bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "*.docx" matching any ASCII case, as file systems and people mix them.
std::string any_case_pattern(const std::string& ext) {
  // "docx" becomes "*.[dD][oO][cC][xX]", and "mp3" becomes "*.[mM][pP]3", since a digit has no
  // second case.
  std::string out = "*.";
  for (char c : ext) {
    char lo = orvel_base::ascii_lower(c);
    char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (lo != up) {
      out += '[';
      out += lo;
      out += up;
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Pattern characters are escaped so that they match only themselves.
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

void add_filter(GtkFileChooser* chooser, const std::string& name,
                const std::vector<std::string>& exts) {
  // A filter without patterns would match no file at all, so none is added.
  if (exts.empty()) return;
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name.c_str());
  for (const auto& e : exts) gtk_file_filter_add_pattern(filter, any_case_pattern(e).c_str());
  gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating ref
}

// What the response handler needs; freed when the chooser answers.
struct Pending {
  ChooserRequest request;
  std::shared_ptr<Allowed> allowed;
  orvel_shell::Responder reply;
  GtkFileChooserNative* dialog;
};

void answer(Pending& p, gint response) {
  using orvel_shell::OJson;
  const bool many = p.request.mode == ChooserMode::OpenMany;
  if (response != GTK_RESPONSE_ACCEPT) {
    // Closing the dialog without accepting is a normal outcome, not an error: an empty list for
    // OpenMany, null for the other modes.
    p.reply.ok(many ? OJson::array() : OJson(nullptr));
    return;
  }
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(p.dialog));
  std::string not_local;
  for (GSList* l = files; l; l = l->next) {
    GFile* file = G_FILE(l->data);
    char* path = g_file_get_path(file);
    // Null when the file has no local path, as with some network locations.
    if (path) {
      paths.emplace_back(path);
      g_free(path);
    } else {
      // Not a local path: the command ends here; the files before it are
      // still permitted.
      char* uri = g_file_get_uri(file);
      not_local = std::string("the chosen file is not a local file: ") + (uri ? uri : "?");
      g_free(uri);
      break;
    }
    if (!many) break;
  }
  // Reached after a break as well, so the list and each file in it are released however the loop
  // ended.
  g_slist_free_full(files, g_object_unref);
  // Done before any id is issued, so the folder is remembered even if the command then ends in an
  // error.
  if (!paths.empty()) remember_folder(paths.front());

  if (!many) {
    if (paths.empty()) {
      p.reply.error(not_local.empty() ? "no file was chosen" : not_local);
      return;
    }
    // Only a save may have its name completed with an extension; an opened path is permitted
    // exactly as chosen.
    auto chosen = p.request.mode == ChooserMode::Save
                      ? accept_save(*p.allowed, paths.front(), p.request.extensions)
                      : p.allowed->permit(paths.front());
    if (!chosen) return p.reply.error(chosen.error());
    p.reply.ok(chosen.value().to_json());
    return;
  }
  std::vector<Chosen> list;
  for (const auto& path : paths) {
    // If an id cannot be made partway through, the page gets only the error, although the earlier
    // paths are already in the table.
    auto chosen = p.allowed->permit(path);
    if (!chosen) return p.reply.error(chosen.error());
    list.push_back(chosen.value());
  }
  // An entry that was not a local path ends the command; those before it stay
  // permitted.
  if (!not_local.empty()) return p.reply.error(not_local);
  p.reply.ok(to_json(list));
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership back from the signal's raw pointer, so Pending is freed on each way out of
  // answer.
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  answer(*p, response);
  // Disconnected before Pending is freed, so the handler cannot run again with a dangling pointer.
  // The unref that follows matches the reference from gtk_file_chooser_native_new.
  g_signal_handlers_disconnect_by_data(dialog, data);
  g_object_unref(dialog);
}

}  // namespace

std::string starting_folder() {
  {
    std::lock_guard lock(g_folder_mutex);
    // Checked on each call, because the remembered folder may have been removed or renamed since.
    if (is_folder(g_folder)) return g_folder;
  }
  if (const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
      docs && is_folder(docs)) {
    return docs;
  }
  if (const char* home = g_get_home_dir(); home && is_folder(home)) return home;
  return "";
}

void remember_folder(const std::string& chosen_path) {
  size_t slash = chosen_path.rfind('/');
  if (slash == std::string::npos) return;
  std::lock_guard lock(g_folder_mutex);
  // "/home/x/a.docx" leaves "/home/x"; for "/a.docx" the slash itself is kept, as an empty string
  // would mean no folder.
  g_folder = slash == 0 ? std::string(1, '/') : chosen_path.substr(0, slash);
}

// Appends an extension and never replaces one. With {"docx", "pdf"}, "/d/a.PDF" stays as it is,
// while "/d/a.txt" becomes "/d/a.txt.docx".
std::string completed_save_path(const std::string& path,
                                const std::vector<std::string>& extensions) {
  if (extensions.empty()) return path;
  if (auto ext = extension_of(path)) {
    // Only the copies being compared are made lower case; the returned path keeps the person's own
    // spelling.
    std::string have = orvel_base::ascii_lower(orvel_base::utf8::lossy(*ext));
    for (const auto& offered : extensions) {
      if (orvel_base::ascii_lower(offered) == have) return path;
    }
  }
  auto name = last_component(path);
  if (!name) return path + "." + extensions.front();
  // Replace the last component (set aside trailing separators first).
  std::string base = path;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  size_t slash = base.rfind('/');
  std::string folder = slash == std::string::npos ? "" : base.substr(0, slash + 1);
  return folder + orvel_base::utf8::lossy(*name) + "." + extensions.front();
}

orvel_base::Result<Chosen> accept_save(Allowed& allowed, const std::string& path,
                                       const std::vector<std::string>& extensions) {
  return allowed.permit(completed_save_path(path, extensions));
}

void open_chooser(orvel_shell::App& app, std::shared_ptr<Allowed> allowed, ChooserRequest request,
                  orvel_shell::Responder reply) {
  // A dialog cannot be built without a display, so the command is answered here and no Pending is
  // created.
  if (!gdk_display_get_default()) {
    reply.error("No display is available to show a file chooser.");
    return;
  }
  const bool save = request.mode == ChooserMode::Save;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      save ? "Save" : "Open", app.main_gtk_window(),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "_Save" : "_Open",
      "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // With no starting folder, the choice is left to GTK.
  if (std::string start = starting_folder(); !start.empty()) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
  }
  if (request.mode == ChooserMode::OpenMany) gtk_file_chooser_set_select_multiple(chooser, TRUE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  }
  if (save && !request.filters.empty()) {
    for (const auto& f : request.filters) add_filter(chooser, f.name, f.extensions);
  } else {
    add_filter(chooser, request.name, request.extensions);
  }
  // The request is moved from here on, so each use of it for setting up the dialog must come
  // earlier.
  auto* pending = new Pending{std::move(request), std::move(allowed), std::move(reply), dialog};
  // Connected before the dialog is shown, so that no response can be missed.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace ruvivudod

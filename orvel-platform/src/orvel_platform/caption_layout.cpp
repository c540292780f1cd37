// The caption's button order from the desktop's settings. No toolkit here,
// so it is tested without a display.
#include <algorithm>

#include "orvel_base/files.h"
#include "orvel_base/text.h"
#include "orvel_platform/caption.h"

namespace orvel_platform::caption {

namespace {

// Adds the button unless it is already on either side.
void add(Layout& layout, std::vector<Button>& side, Button b) {
  // Searches both sides, so a button belongs to whichever list names it first; in
  // `close:close,maximize` the right side keeps only maximize.
  auto has = [b](const std::vector<Button>& v) {
    return std::find(v.begin(), v.end(), b) != v.end();
  };
  if (!has(layout.left) && !has(layout.right)) side.push_back(b);
}

void gtk_side(Layout& layout, std::vector<Button>& side, std::string_view names) {
  while (!names.empty()) {
    const size_t comma = names.find(',');
    const std::string_view name = orvel_base::trim(names.substr(0, comma));
    if (name == "minimize") add(layout, side, Button::Minimize);
    if (name == "maximize") add(layout, side, Button::Maximize);
    if (name == "close") add(layout, side, Button::Close);
    // Must come before the removal: `npos + 1` wraps to 0, so nothing would be removed and the
    // last name would be read forever.
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
}

void kwin_side(Layout& layout, std::vector<Button>& side, std::string_view letters) {
  for (char c : letters) {
    if (c == 'I') add(layout, side, Button::Minimize);
    if (c == 'A') add(layout, side, Button::Maximize);
    if (c == 'X') add(layout, side, Button::Close);
  }
}

// Compares whole entries, so `ubuntu:kde` matches on its second entry. The size test guards the
// three index reads, and `| 32` folds ASCII capitals to lower case.
bool names_kde(std::string_view desktop) {
  while (true) {
    const size_t colon = desktop.find(':');
    std::string_view entry = orvel_base::trim(desktop.substr(0, colon));
    if (entry.size() == 3 && (entry[0] | 32) == 'k' && (entry[1] | 32) == 'd' &&
        (entry[2] | 32) == 'e')
      return true;
    if (colon == std::string_view::npos) return false;
    desktop.remove_prefix(colon + 1);
  }
}

}  // namespace

const char* button_name(Button b) {
  switch (b) {
    case Button::Minimize:
      return "minimize";
    case Button::Maximize:
      return "maximize";
    case Button::Close:
      break;
  }
  return "close";
}

Layout default_layout() { return Layout{{}, {Button::Minimize, Button::Maximize, Button::Close}}; }

Layout parse_gtk_layout(std::string_view text) {
  Layout layout;
  const size_t colon = text.find(':');
  gtk_side(layout, layout.left, text.substr(0, colon));
  if (colon != std::string_view::npos) gtk_side(layout, layout.right, text.substr(colon + 1));
  return layout;
}

Layout parse_kwinrc(std::string_view text) {
  // Starting from the defaults keeps an absent key apart from an empty one: `ButtonsOnRight=`
  // stores an empty string and clears that side.
  std::string left = "MS", right = "HIAX";
  bool in_group = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = orvel_base::trim(text.substr(0, end));
    // The line is cut off before any `continue` below, so skipped lines still move the loop
    // forward.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // Needs the exact header, so any other group, a nested one included, ends the section until
      // this header comes again.
      in_group = line == "[org.kde.kdecoration2]";
      continue;
    }
    if (!in_group) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = orvel_base::trim(line.substr(0, eq));
    const std::string_view value = orvel_base::trim(line.substr(eq + 1));
    if (key == "ButtonsOnLeft") left = value;
    if (key == "ButtonsOnRight") right = value;
  }
  // Buttons are placed only after the whole text is read, left first. The last value of a key
  // therefore wins, and a button named on both sides stays left even if the file lists the right
  // key first.
  Layout layout;
  kwin_side(layout, layout.left, left);
  kwin_side(layout, layout.right, right);
  return layout;
}

std::optional<std::string> read_capped(const std::filesystem::path& path, std::size_t cap) {
  auto file = orvel_base::open_regular(path);
  if (!file) return std::nullopt;
  auto bytes = orvel_base::read_up_to(file->fd.get(), cap);
  // More than `cap` bytes means the file is too long; it is refused whole, so no setting is taken
  // from a cut-off copy.
  if (!bytes || bytes->size() > cap) return std::nullopt;
  return std::move(*bytes);
}

Layout desktop_layout(const EnvReader& env, const std::optional<std::string>& gtk_layout) {
  std::optional<Layout> chosen;
  if (names_kde(env("XDG_CURRENT_DESKTOP").value_or(""))) {
    std::optional<std::filesystem::path> folder;
    if (auto config = env("XDG_CONFIG_HOME"); config && !config->empty() && (*config)[0] == '/')
      folder = *config;
    else if (auto home = env("HOME"); home && !home->empty())
      folder = std::filesystem::path(*home) / ".config";
    if (folder)
      if (auto text = read_capped(*folder / "kwinrc", kMaxKwinrcBytes))
        chosen = parse_kwinrc(*text);
  }
  // A `kwinrc` that was read but yields no buttons still counts as chosen: the toolkit's setting
  // is not consulted, and the close button added below is all that shows.
  if (!chosen && gtk_layout) chosen = parse_gtk_layout(*gtk_layout);
  if (!chosen) chosen = default_layout();
  if (chosen->left.empty() && chosen->right.empty()) chosen->right.push_back(Button::Close);
  return *chosen;
}

// Without X11 or a compositor the window manager's announcements don't matter. With both, the
// shadow property wins over client frames when the two are offered.
Shadow shadow_for(const DisplayFacts& d) {
  if (!d.x11 || !d.composited) return Shadow::Off;
  if (d.wm_shadow_property) return Shadow::WindowManager;
  return d.client_frames ? Shadow::Toolkit : Shadow::Off;
}

}  // namespace orvel_platform::caption

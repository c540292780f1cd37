// The text of BibTeX values: LaTeX accents and commands to Unicode, and the
// names of author and editor fields.
#include <algorithm>
#include <array>
#include <vector>

#include "orvel_base/text.h"
#include "orvel_cite/bibtex.h"
#include "orvel_cite/text.h"

namespace orvel_cite::bibtex {
namespace {

// The accented form of `letter` under the accent `command`, or nothing.
const char* accented(char command, char letter) {
  struct Row {
    char command;
    const char* letters;
    std::array<const char*, 19> results;
  };
  static const Row kRows[] = {
      {'"', "aeiouyAEIOU", {"ä", "ë", "ï", "ö", "ü", "ÿ", "Ä", "Ë", "Ï", "Ö", "Ü"}},
      {'\'',
       "aeiouycnszAEIOUCNSZ",
       {"á", "é", "í", "ó", "ú", "ý", "ć", "ń", "ś", "ź", "Á", "É", "Í", "Ó", "Ú", "Ć", "Ń", "Ś",
        "Ź"}},
      {'`', "aeiouAEIOU", {"à", "è", "ì", "ò", "ù", "À", "È", "Ì", "Ò", "Ù"}},
      {'^', "aeiouAEIOU", {"â", "ê", "î", "ô", "û", "Â", "Ê", "Î", "Ô", "Û"}},
      {'~', "anoANO", {"ã", "ñ", "õ", "Ã", "Ñ", "Õ"}},
      {'c', "cCsS", {"ç", "Ç", "ş", "Ş"}},
      {'v', "cszrCSZR", {"č", "š", "ž", "ř", "Č", "Š", "Ž", "Ř"}},
      {'=', "aeiou", {"ā", "ē", "ī", "ō", "ū"}},
      {'.', "zZeE", {"ż", "Ż", "ė", "Ė"}},
      {'u', "aAgG", {"ă", "Ă", "ğ", "Ğ"}},
      {'H', "ouOU", {"ő", "ű", "Ő", "Ű"}},
  };
  for (const Row& row : kRows) {
    if (row.command != command) continue;
    const std::string_view letters = row.letters;
    const std::size_t at = letters.find(letter);
    return at == std::string_view::npos ? nullptr : row.results[at];
  }
  return nullptr;
}

bool is_accent(char c) {
  return c == '"' || c == '\'' || c == '`' || c == '^' || c == '~' || c == 'c' || c == 'v' ||
         c == '=' || c == '.' || c == 'u' || c == 'H';
}

struct Command {
  std::string_view text;  // from the backslash
  std::string_view result;
  bool word;  // every character after the backslash is a letter
};

constexpr Command kCommands[] = {
    {"\\ss", "ß", true},
    {"\\ae", "æ", true},
    {"\\AE", "Æ", true},
    {"\\oe", "œ", true},
    {"\\OE", "Œ", true},
    {"\\o", "ø", true},
    {"\\O", "Ø", true},
    {"\\aa", "å", true},
    {"\\AA", "Å", true},
    {"\\l", "ł", true},
    {"\\L", "Ł", true},
    {"\\i", "ı", true},
    {"\\&", "&", false},
    {"\\%", "%", false},
    {"\\$", "$", false},
    {"\\#", "#", false},
    {"\\_", "_", false},
    {"\\{", "{", false},
    {"\\}", "}", false},
    {"\\textbackslash{}", "\\", false},
    {"\\textasciitilde{}", "~", false},
};

// Control words whose braced argument is a quotation.
bool quote_command(std::string_view name) { return name == "mkbibquote" || name == "enquote"; }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A letter for the end of a control word: an ASCII letter, or an alphabetic
// character from U+00AA on.
bool letter_at(std::string_view s, std::size_t at) {
  if (at >= s.size()) return false;
  const char32_t c = text::next(s, at);
  return c >= 0xAA ? text::is_alphabetic(c) : ascii_letter(static_cast<char>(c));
}

bool lower_initial(std::string_view word) {
  std::size_t at = 0;
  return !word.empty() && text::is_lower(text::next(word, at));
}

std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += ' ';
    out.append(words[i]);
  }
  return out;
}

bool equals_ascii_fold(std::string_view a, std::string_view lower) {
  return orvel_base::ascii_lower(a) == lower;
}

Json name_object(std::string_view name) {
  if (equals_ascii_fold(name, "others")) return Json{{"literal", "others"}};
  if (name.size() > 1 && name.front() == '{' && name.back() == '}')
    return Json{{"literal", decode(name.substr(1, name.size() - 2))}};
  if (const std::size_t comma = name.find(','); comma != std::string_view::npos) {
    return person(decode(orvel_base::trim_white_space(name.substr(0, comma))),
                  decode(orvel_base::trim_white_space(name.substr(comma + 1))));
  }
  const std::vector<std::string_view> words = text::words(name);
  if (words.size() == 1) return Json{{"family", decode(name)}};
  std::size_t family = words.size() - 1;
  while (family > 1 && lower_initial(words[family - 1])) --family;
  return person(decode(join(words, family, words.size())), decode(join(words, 0, family)));
}

// The bytes at which decoding does something other than copy.
constexpr auto kSpecial = [] {
  std::array<bool, 256> special{};
  special['\\'] = special['-'] = special['{'] = special['}'] = true;
  return special;
}();

// Runs of white space to single spaces, both ends trimmed.
std::string collapse_white(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending = false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b > ' ' && b < 0x80) {
      // A run of visible ASCII goes over at once.
      while (pos < s.size() && static_cast<unsigned char>(s[pos]) > ' ' &&
             static_cast<unsigned char>(s[pos]) < 0x80)
        ++pos;
    } else if (orvel_base::white_space(b < 0x80 ? (++pos, b) : text::next(s, pos))) {
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out.append(s, at, pos - at);
  }
  return out;
}

}  // namespace

std::string decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // One entry per open brace: whether its closer ends a quotation.
  std::vector<bool> braces;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c != '\\') {
      if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
        const bool em = i + 2 < s.size() && s[i + 2] == '-';
        out += em ? "—" : "–";
        i += em ? 3 : 2;
      } else if (c == '{') {
        braces.push_back(false);
        ++i;
      } else if (c == '}') {
        if (!braces.empty()) {
          if (braces.back()) out += "”";
          braces.pop_back();
        }
        ++i;
      } else {
        // A run of ordinary characters goes over at once.
        std::size_t end = i + 1;
        while (end < s.size() && !kSpecial[static_cast<unsigned char>(s[end])]) ++end;
        out.append(s, i, end - i);
        i = end;
      }
      continue;
    }
    // An accent: \'e or \'{e}.
    if (i + 2 < s.size() && is_accent(s[i + 1])) {
      const bool braced = s[i + 2] == '{';
      const std::size_t letter = braced ? i + 3 : i + 2;
      if (letter < s.size() && (!braced || (letter + 1 < s.size() && s[letter + 1] == '}'))) {
        if (const char* result = accented(s[i + 1], s[letter])) {
          out += result;
          i = braced ? letter + 2 : letter + 1;
          continue;
        }
      }
    }
    bool matched = false;
    for (const Command& command : kCommands) {
      if (s.compare(i, command.text.size(), command.text) != 0) continue;
      const std::size_t after = i + command.text.size();
      if (command.word && letter_at(s, after)) continue;
      out += command.result;
      i = after;
      if (command.word && i < s.size() && s[i] == ' ') ++i;
      matched = true;
      break;
    }
    if (matched) continue;
    // A control word outside the tables with a non-empty braced argument
    // stands for its argument's text (a quotation in curly quotes).
    std::size_t end = i + 1;
    while (end < s.size() && ascii_letter(s[end])) ++end;
    if (end > i + 1 && end + 1 < s.size() && s[end] == '{' && s[end + 1] != '}') {
      const bool quote = quote_command(s.substr(i + 1, end - i - 1));
      if (quote) out += "“";
      braces.push_back(quote);
      i = end + 1;
      continue;
    }
    out += '\\';
    ++i;
  }
  return collapse_white(out);
}

Json parse_names(std::string_view raw) {
  std::vector<std::string_view> names;
  std::int64_t depth = 0;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const std::size_t at = pos;
    const char32_t c = text::next(raw, pos);
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    } else if (depth == 0 && orvel_base::white_space(c) && pos + 3 < raw.size() &&
               equals_ascii_fold(raw.substr(pos, 3), "and")) {
      std::size_t after = pos + 3;
      if (orvel_base::white_space(text::next(raw, after))) {
        names.push_back(orvel_base::trim_white_space(raw.substr(start, at - start)));
        start = pos + 3;
        pos = start;
      }
    }
  }
  names.push_back(orvel_base::trim_white_space(raw.substr(start)));

  Json list = Json::array();
  for (std::string_view name : names)
    if (!name.empty()) list.push_back(name_object(name));
  return list;
}

Object person(std::string_view family, std::string_view given) {
  const std::vector<std::string_view> words = text::words(given);
  Object name;
  name["family"] = std::string(family);
  if (words.size() < 2) {
    name["given"] = std::string(given);
    return name;
  }
  static constexpr std::string_view kParticles[] = {
      "de",  "di",  "da",  "du",  "la",  "le",  "zu",  "am",  "af",  "av",  "von",  "van",
      "der", "den", "del", "dos", "ten", "ter", "aus", "zur", "vom", "auf", "della"};
  auto particle = [&](std::size_t i) {
    const std::string_view w = words[i];
    if (lower_initial(w))
      return std::find(std::begin(kParticles), std::end(kParticles), w) != std::end(kParticles);
    const std::string lower = text::to_lower(w);
    if (lower == "van" || lower == "von" || lower == "der" || lower == "den") return true;
    return lower == "de" && words[i - 1].ends_with('.');
  };
  std::size_t run = words.size();
  while (run > 1 && particle(run - 1)) --run;
  if (run == words.size()) {
    name["given"] = std::string(given);
    return name;
  }
  name["given"] = join(words, 0, run);
  name["non-dropping-particle"] = join(words, run, words.size());
  return name;
}

}  // namespace orvel_cite::bibtex

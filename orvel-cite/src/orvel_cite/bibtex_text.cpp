// The text of BibTeX values: LaTeX accents, symbols, text commands and
// simple maths to Unicode (or to the rich text CSL processors read), and the
// names of author and editor fields.
#include <unicode/normalizer2.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "orvel_base/text.h"
#include "orvel_cite/bibtex.h"
#include "orvel_cite/text.h"

namespace orvel_cite::bibtex {
namespace {

// Decides where a command name ends. A byte of 0x80 or above is not a letter here, so a UTF-8
// character straight after a command ends its name.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The combining mark of an accent command (\'e, \v{c}, {\r u}), or 0.
char32_t accent_mark(std::string_view name) {
  static const std::map<std::string_view, char32_t> kMarks = {
      {"'", 0x301}, {"`", 0x300}, {"^", 0x302}, {"\"", 0x308}, {"~", 0x303}, {"=", 0x304},
      {".", 0x307}, {"u", 0x306}, {"v", 0x30C}, {"H", 0x30B},  {"c", 0x327}, {"k", 0x328},
      {"r", 0x30A}, {"d", 0x323}, {"b", 0x331}, {"t", 0x361},
  };
  auto it = kMarks.find(name);
  // 0 means "not an accent" to command(), which then tries its other tables.
  return it == kMarks.end() ? 0 : it->second;
}

// The accent standing alone, for an accent over nothing (\'{}).
const char* spacing_accent(char32_t mark) {
  switch (mark) {
    case 0x301:
      return "´";
    case 0x300:
      return "`";
    case 0x302:
      return "^";
    case 0x308:
      return "¨";
    case 0x303:
      return "~";
    case 0x304:
      return "¯";
    case 0x307:
      return "˙";
    case 0x306:
      return "˘";
    case 0x30C:
      return "ˇ";
    case 0x30B:
      return "˝";
    case 0x327:
      return "¸";
    case 0x328:
      return "˛";
    case 0x30A:
      return "˚";
    // The marks without a case here (0x323, 0x331, 0x361) give an empty string, so \d{} writes
    // nothing.
    default:
      return "";
  }
}

// Control words that stand for text, such as \ss, \TeX or \alpha.
const std::string_view* symbol(std::string_view name) {
  static const std::map<std::string_view, std::string_view> kSymbols = {
      {"ss", "ß"},
      {"ae", "æ"},
      {"AE", "Æ"},
      {"oe", "œ"},
      {"OE", "Œ"},
      {"o", "ø"},
      {"O", "Ø"},
      {"aa", "å"},
      {"AA", "Å"},
      {"l", "ł"},
      {"L", "Ł"},
      {"i", "ı"},
      {"j", "ȷ"},
      {"ng", "ŋ"},
      {"NG", "Ŋ"},
      {"dh", "ð"},
      {"DH", "Ð"},
      {"dj", "đ"},
      {"DJ", "Đ"},
      {"th", "þ"},
      {"TH", "Þ"},
      {"TeX", "TeX"},
      {"LaTeX", "LaTeX"},
      {"LaTeXe", "LaTeX2ε"},
      {"BibTeX", "BibTeX"},
      {"XeTeX", "XeTeX"},
      {"textbackslash", "\\"},
      {"textasciitilde", "~"},
      {"textasciicircum", "^"},
      {"textunderscore", "_"},
      {"textbar", "|"},
      {"textless", "<"},
      {"textgreater", ">"},
      {"textendash", "–"},
      {"textemdash", "—"},
      {"textquoteleft", "‘"},
      {"textquoteright", "’"},
      {"textquotedblleft", "“"},
      {"textquotedblright", "”"},
      {"guillemotleft", "«"},
      {"guillemotright", "»"},
      {"textbullet", "•"},
      {"dag", "†"},
      {"ddag", "‡"},
      {"S", "§"},
      {"P", "¶"},
      {"copyright", "©"},
      {"textcopyright", "©"},
      {"textregistered", "®"},
      {"texttrademark", "™"},
      {"pounds", "£"},
      {"textsterling", "£"},
      {"euro", "€"},
      {"texteuro", "€"},
      {"textdegree", "°"},
      {"ldots", "…"},
      {"dots", "…"},
      {"textellipsis", "…"},
      {"slash", "/"},
      {"textperiodcentered", "·"},
      {"alpha", "α"},
      {"beta", "β"},
      {"gamma", "γ"},
      {"delta", "δ"},
      {"epsilon", "ϵ"},
      {"varepsilon", "ε"},
      {"zeta", "ζ"},
      {"eta", "η"},
      {"theta", "θ"},
      {"vartheta", "ϑ"},
      {"iota", "ι"},
      {"kappa", "κ"},
      {"lambda", "λ"},
      {"mu", "μ"},
      {"nu", "ν"},
      {"xi", "ξ"},
      {"pi", "π"},
      {"rho", "ρ"},
      {"sigma", "σ"},
      {"tau", "τ"},
      {"upsilon", "υ"},
      {"phi", "ϕ"},
      {"varphi", "φ"},
      {"chi", "χ"},
      {"psi", "ψ"},
      {"omega", "ω"},
      {"Gamma", "Γ"},
      {"Delta", "Δ"},
      {"Theta", "Θ"},
      {"Lambda", "Λ"},
      {"Xi", "Ξ"},
      {"Pi", "Π"},
      {"Sigma", "Σ"},
      {"Upsilon", "Υ"},
      {"Phi", "Φ"},
      {"Psi", "Ψ"},
      {"Omega", "Ω"},
      {"times", "×"},
      {"pm", "±"},
      {"mp", "∓"},
      {"cdot", "·"},
      {"leq", "≤"},
      {"le", "≤"},
      {"geq", "≥"},
      {"ge", "≥"},
      {"neq", "≠"},
      {"ne", "≠"},
      {"approx", "≈"},
      {"sim", "∼"},
      {"infty", "∞"},
      {"to", "→"},
      {"rightarrow", "→"},
      {"leftarrow", "←"},
      {"circ", "∘"},
      {"prime", "′"},
      {"partial", "∂"},
      {"ell", "ℓ"},
  };
  auto it = kSymbols.find(name);
  // The pointer leads into the static table, so it stays valid after the call; null means the name
  // is not a symbol.
  return it == kSymbols.end() ? nullptr : &it->second;
}

// What a text command makes of its braced argument.
enum class Kind { Group, Italic, Bold, SmallCaps, Super, Sub, Quote, Drop };

// Commands that take one braced argument and say what becomes of it.
std::optional<Kind> text_command(std::string_view name) {
  static const std::map<std::string_view, Kind> kCommands = {
      {"textit", Kind::Italic},         {"emph", Kind::Italic},
      {"textsl", Kind::Italic},         {"mkbibemph", Kind::Italic},
      {"mkbibitalic", Kind::Italic},    {"textbf", Kind::Bold},
      {"mkbibbold", Kind::Bold},        {"textsc", Kind::SmallCaps},
      {"textsuperscript", Kind::Super}, {"mkbibsuperscript", Kind::Super},
      {"textsubscript", Kind::Sub},     {"mkbibsubscript", Kind::Sub},
      {"mkbibquote", Kind::Quote},      {"enquote", Kind::Quote},
      {"noopsort", Kind::Drop},         {"nocite", Kind::Drop},
  };
  auto it = kCommands.find(name);
  if (it == kCommands.end()) return std::nullopt;
  return it->second;
}

// Switches that set the style of the rest of their group ({\sc Name}).
std::optional<Kind> switch_command(std::string_view name) {
  static const std::map<std::string_view, Kind> kSwitches = {
      {"it", Kind::Italic},     {"itshape", Kind::Italic}, {"em", Kind::Italic},
      {"sl", Kind::Italic},     {"slshape", Kind::Italic}, {"bf", Kind::Bold},
      {"bfseries", Kind::Bold}, {"sc", Kind::SmallCaps},   {"scshape", Kind::SmallCaps},
  };
  auto it = kSwitches.find(name);
  if (it == kSwitches.end()) return std::nullopt;
  return it->second;
}

// The rich-text tags of a kind (the inline markup CSL processors read).
std::pair<const char*, const char*> tags(Kind kind) {
  switch (kind) {
    case Kind::Italic:
      return {"<i>", "</i>"};
    case Kind::Bold:
      return {"<b>", "</b>"};
    case Kind::SmallCaps:
      return {"<span style=\"font-variant:small-caps;\">", "</span>"};
    case Kind::Super:
      return {"<sup>", "</sup>"};
    case Kind::Sub:
      return {"<sub>", "</sub>"};
    default:
      return {"", ""};
  }
}

// `text` in Unicode superscript or subscript letters, when every character
// has one.
std::optional<std::string> scripted(std::string_view text, bool super) {
  // The two tables differ in their letters: n and i have superscripts here, while a, e, o and x
  // have subscripts. The ring operator maps to the degree sign, so $10^\circ$ becomes 10°.
  static const std::map<char32_t, const char*> kSuper = {
      {'0', "⁰"}, {'1', "¹"}, {'2', "²"}, {'3', "³"}, {'4', "⁴"},  {'5', "⁵"},  {'6', "⁶"},
      {'7', "⁷"}, {'8', "⁸"}, {'9', "⁹"}, {'+', "⁺"}, {'-', "⁻"},  {U'−', "⁻"}, {'=', "⁼"},
      {'(', "⁽"}, {')', "⁾"}, {'n', "ⁿ"}, {'i', "ⁱ"}, {U'∘', "°"}, {U'°', "°"}, {U'′', "′"}};
  static const std::map<char32_t, const char*> kSub = {
      {'0', "₀"}, {'1', "₁"}, {'2', "₂"}, {'3', "₃"}, {'4', "₄"}, {'5', "₅"},  {'6', "₆"},
      {'7', "₇"}, {'8', "₈"}, {'9', "₉"}, {'+', "₊"}, {'-', "₋"}, {U'−', "₋"}, {'=', "₌"},
      {'(', "₍"}, {')', "₎"}, {'a', "ₐ"}, {'e', "ₑ"}, {'o', "ₒ"}, {'x', "ₓ"}};
  const auto& table = super ? kSuper : kSub;
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto it = table.find(text::next(text, pos));
    // All or nothing: "2n" becomes "²ⁿ", but "2a" has no superscript form in the table, so the
    // caller keeps the whole text as it was rather than raising half of it.
    if (it == table.end()) return std::nullopt;
    out += it->second;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Runs of white space to single spaces, both ends trimmed. No-break spaces
// (from ~) are kept as they are.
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
    } else {
      const char32_t c = b < 0x80 ? (++pos, b) : text::next(s, pos);
      // Both no-break spaces are let through as text: U+00A0 comes from ~ and U+202F from \, and
      // either would be lost if it counted as white space here.
      if (c != 0xA0 && c != 0x202F && orvel_base::white_space(c)) {
        // The space is owed, not written, until more text comes. With nothing in `out` yet none is
        // owed, and one owed at the end is dropped, so " a \n b " gives "a b".
        pending = !out.empty();
        continue;
      }
    }
    if (pending) out += ' ';
    pending = false;
    out.append(s, at, pos - at);
  }
  return out;
}

// The decoder: one pass over the text with a stack of open groups, so any
// depth of nesting costs no recursion.
class Decoder {
 public:
  Decoder(std::string_view s, bool rich) : s_(s), rich_(rich) { out_.reserve(s.size()); }

  std::string run() {
    while (i_ < s_.size()) step();
    while (!frames_.empty()) close();
    // Groups left open at the end of the text have been closed by now, so their closers come
    // before those of the switches made outside any group, which were opened further out.
    out_ += tail_;
    return collapse_white(out_);
  }

 private:
  // One open group. Frames nest, so an inner frame's start is not less than an outer one's, and
  // cutting the output back to the inner start leaves the outer text whole.
  struct Frame {
    Kind kind;
    // Taken after any start tag or opening quote is written, so close() sees the group's own text
    // alone.
    std::size_t start;  // where its text begins in the output
    std::string close;  // written when it ends
  };

  // Handles one construct, or one run of plain text, at the cursor. Each path moves i_ forward,
  // which is what ends the loop in run().
  void step() {
    const char c = s_[i_];
    switch (c) {
      case '\\':
        command();
        return;
      case '{':
        ++i_;
        open(Kind::Group);
        return;
      case '}':
        ++i_;
        // A closing brace with no open group is dropped.
        if (!frames_.empty()) close();
        return;
      case '$':
        ++i_;
        math_ = !math_;
        return;
      case '~':
        ++i_;
        out_ += "\u00A0";
        return;
      case '-':
        // Dash ligatures belong to text. In maths each hyphen is a minus sign of its own, so "--"
        // there gives two of them. The three-hyphen test has to come first, or "---" would be read
        // as an en dash and a hyphen.
        if (!math_ && s_.compare(i_, 3, "---") == 0) {
          out_ += "—";
          i_ += 3;
        } else if (!math_ && s_.compare(i_, 2, "--") == 0) {
          out_ += "–";
          i_ += 2;
        } else {
          out_ += math_ ? "−" : "-";
          ++i_;
        }
        return;
      case '`':
        if (s_.compare(i_, 2, "``") == 0) {
          out_ += "“";
          i_ += 2;
          return;
        }
        break;
      case '\'':
        if (s_.compare(i_, 2, "''") == 0) {
          out_ += "”";
          i_ += 2;
          return;
        }
        break;
      case '^':
      case '_':
        // Outside maths ^ and _ are ordinary characters, so a value such as a_b keeps its
        // underscore.
        if (math_) {
          ++i_;
          script(c == '^' ? Kind::Super : Kind::Sub);
          return;
        }
        break;
      default:
        break;
    }
    // A run of ordinary characters goes over at once.
    std::size_t end = i_ + 1;
    while (end < s_.size() && !special(s_[end])) ++end;
    // The run starts with the current character even when it is special, as with a lone quote or
    // an underscore outside maths. Starting the search at i_ + 1 is what makes such a character
    // get copied instead of stopping the cursor.
    out_.append(s_, i_, end - i_);
    i_ = end;
  }

  // Has to list each character that step() has a case for. One left out would be swallowed in the
  // middle of a run and its case would be reached just when it came first.
  static bool special(char c) {
    return c == '\\' || c == '{' || c == '}' || c == '$' || c == '~' || c == '-' || c == '`' ||
           c == '\'' || c == '^' || c == '_';
  }

  void open(Kind kind, std::string close = {}) {
    const auto [start_tag, end_tag] = tags(kind);
    if (rich_ && kind != Kind::Drop) {
      out_ += start_tag;
      // The end tag goes in front of what is already to be written at the close, so that closers
      // come out in the reverse order of the openers.
      close = end_tag + close;
    }
    if (kind == Kind::Quote) {
      out_ += "“";
      close = "”" + close;
    }
    frames_.push_back({kind, out_.size(), std::move(close)});
  }

  void close() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (f.kind == Kind::Drop) {
      // Cuts off all that was written since the group opened, nested groups included, and leaves
      // the closer unwritten.
      out_.resize(f.start);
      return;
    }
    // Plain text has no tags, so a script is turned into Unicode letters where it can be: for
    // $x^{12}$ the frame starts after "x", its text "12" becomes "¹²" and the result is "x¹²". The
    // limit of 32 bytes keeps deeply nested scripts from rescanning the same growing text at each
    // close, so the pass stays linear.
    if (!rich_ && (f.kind == Kind::Super || f.kind == Kind::Sub) && out_.size() - f.start <= 32) {
      if (auto s = scripted(std::string_view(out_).substr(f.start), f.kind == Kind::Super)) {
        out_.resize(f.start);
        out_ += *s;
      }
    }
    out_ += f.close;
  }

  // ^ or _ in maths: a braced group, a command or one character.
  void script(Kind kind) {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    if (i_ >= s_.size()) return;
    if (s_[i_] == '{') {
      ++i_;
      open(kind);
      // The frame stays open; the matching brace closes it through step().
      return;
    }
    open(kind);
    if (s_[i_] == '\\') {
      command();
    } else {
      std::size_t at = i_;
      // Steps over a whole code point, so a script of one non-ASCII character is not split.
      text::next(s_, at);
      out_.append(s_, i_, at - i_);
      i_ = at;
    }
    if (!frames_.empty()) close();
  }

  void skip_one_space() {
    if (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }

  void skip_spaces() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }

  void command() {
    ++i_;  // the backslash
    // A backslash at the very end is the control space of a name cut at it
    // ("A. L.\ Thiele"): nothing to write.
    if (i_ >= s_.size()) return;
    if (!ascii_letter(s_[i_])) {
      const char c = s_[i_++];
      // Accents are looked up first, since marks such as \' and \" would otherwise fall to the
      // default case and stand for themselves.
      if (char32_t mark = accent_mark(std::string_view(&c, 1))) return accent(mark, false);
      switch (c) {
        case '\\':
        case ' ':
        case '\n':
        case '\t':
          out_ += ' ';
          return;
        case ',':
        case ';':
        case ':':
          // In maths all three spaces become U+202F, which does not break and outlives the
          // collapsing of white space. In text that holds for \, alone.
          out_ += math_ || c == ',' ? "\u202F" : " ";
          return;
        case '-':
        case '/':
        case '@':
        case '!':
          // These print nothing in LaTeX: a hyphenation point, an italic correction, a spacing
          // hint and a negative space.
          return;
        case '(':
        case '[':
          // Unlike $, the bracket forms set the maths state outright instead of toggling it, so a
          // repeated \( does not turn it off.
          math_ = true;
          return;
        case ')':
        case ']':
          math_ = false;
          return;
        default: {
          // \& \% \$ \# \_ \{ \} and any other symbol stand for themselves.
          --i_;
          // The first byte was already taken, so the cursor went back one to copy the whole
          // character, which may be several bytes long.
          std::size_t at = i_;
          text::next(s_, at);
          out_.append(s_, i_, at - i_);
          i_ = at;
          return;
        }
      }
    }
    const std::size_t name_start = i_;
    while (i_ < s_.size() && ascii_letter(s_[i_])) ++i_;
    const std::string_view name = s_.substr(name_start, i_ - name_start);
    // Passing true lets white space stand between the name and its argument, as in \v c, which
    // gives č.
    if (char32_t mark = accent_mark(name)) return accent(mark, true);
    if (const std::string_view* text = symbol(name)) {
      out_ += *text;
      // A command name eats what ends it: an empty group or one space. So "S\o ren" gives "Søren",
      // while "\TeX{} book" keeps its space and gives "TeX book".
      if (s_.compare(i_, 2, "{}") == 0)
        i_ += 2;
      else
        skip_one_space();
      return;
    }
    if (auto kind = text_command(name)) {
      skip_spaces();
      // Without a brace the command has no effect and the text after it reads on unstyled.
      if (i_ < s_.size() && s_[i_] == '{') {
        ++i_;
        open(*kind);
      }
      return;
    }
    if (name == "href") {
      // \href{target}{text}: the text.
      skip_spaces();
      if (i_ < s_.size() && s_[i_] == '{') {
        ++i_;
        // The target is decoded like other text and then thrown away when its group closes. The
        // second argument needs no code here, as it is read next as an ordinary group.
        open(Kind::Drop);
      }
      return;
    }
    if (auto kind = switch_command(name)) {
      skip_one_space();
      // Plain output has no way to show a style, so the switch just vanishes.
      if (!rich_) return;
      const auto [start_tag, end_tag] = tags(*kind);
      out_ += start_tag;
      std::string& close = frames_.empty() ? tail_ : frames_.back().close;
      // Put at the front, so that the latest switch closes first. In {\it\bf a} the closer grows
      // from "</i>" to "</b></i>", which gives <i><b>a</b></i>.
      close.insert(0, end_tag);
      return;
    }
    // Any other command: its name goes, its argument stays.
    skip_one_space();
  }

  // The argument of an accent: a letter, \i or \j, a braced letter, or
  // nothing; the mark goes on its first character.
  void accent(char32_t mark, bool word) {
    if (word) skip_spaces();
    bool braced = false;
    if (i_ < s_.size() && s_[i_] == '{') {
      ++i_;
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        out_ += spacing_accent(mark);
        return;
      }
      braced = true;
    }
    char32_t base = 0;
    // The letter test keeps \it from being read as \i followed by t. The cursor may be at the very
    // end here, where compare() is still allowed and finds no match.
    if (s_.compare(i_, 2, "\\i") == 0 && (i_ + 2 >= s_.size() || !ascii_letter(s_[i_ + 2]))) {
      // The dotted letter is used, not the dotless ı, because Unicode has composed forms for i:
      // \'{\i} gives í.
      base = 'i';
      i_ += 2;
      skip_one_space();
    } else if (s_.compare(i_, 2, "\\j") == 0 &&
               (i_ + 2 >= s_.size() || !ascii_letter(s_[i_ + 2]))) {
      base = 'j';
      i_ += 2;
      skip_one_space();
    } else if (i_ < s_.size() && s_[i_] != '\\' && s_[i_] != '}' && s_[i_] != '{' &&
               !orvel_base::white_space(static_cast<unsigned char>(s_[i_]))) {
      base = text::next(s_, i_);
    }
    // No letter can take the mark, so the accent is written by itself. What stopped the search is
    // left at the cursor for step() to read.
    if (!base) {
      out_ += spacing_accent(mark);
    } else {
      UErrorCode status = U_ZERO_ERROR;
      // The instance belongs to ICU and must not be deleted.
      const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
      // Negative when the pair has no single code point or ICU gave no normalizer. Then the letter
      // is written with its combining mark after it: e with 0x301 composes to é, while q with
      // 0x301 stays two code points.
      const UChar32 composed =
          U_SUCCESS(status) ? nfc->composePair(static_cast<UChar32>(base), mark) : -1;
      if (composed >= 0) {
        text::append(out_, static_cast<char32_t>(composed));
      } else {
        text::append(out_, base);
        text::append(out_, mark);
      }
    }
    if (braced) {
      if (i_ < s_.size() && s_[i_] == '}')
        ++i_;
      else
        open(Kind::Group);  // \'{ab}: the rest of the group reads on
    }
  }

  std::string_view s_;
  bool rich_;
  std::size_t i_ = 0;
  bool math_ = false;
  std::string out_;
  // Takes the part of Frame::close when no group is open, and is filled in the same front-first
  // order.
  std::string tail_;  // closers of switches outside any group
  std::vector<Frame> frames_;
};

// Whether a name word begins in lower case (a particle such as van). A word
// that begins with a brace group counts as upper case unless the group begins
// with a command, as in {\v c}.
bool lower_initial(std::string_view word) {
  if (word.empty()) return false;
  // Braces protect the case of a name, so {v}on is not taken for a particle. A command has to be
  // decoded first to see its letter: {\v c} gives č, which is lower case.
  if (word.size() > 1 && word[0] == '{' && word[1] != '\\') return false;
  const std::string plain = decode(word);
  std::size_t at = 0;
  return !plain.empty() && text::is_lower(text::next(plain, at));
}

// Words from `from` up to but not including `to`, with single spaces between; an empty string when
// the two are equal.
std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += ' ';
    out.append(words[i]);
  }
  return out;
}

// `lower` has to be in lower case already, as it is compared as it stands.
bool equals_ascii_fold(std::string_view a, std::string_view lower) {
  return orvel_base::ascii_lower(a) == lower;
}

// The words of a name, cut at white space outside braces.
std::vector<std::string_view> name_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::int64_t depth = 0;
  std::size_t start = 0;
  std::size_t pos = 0;
  bool in_word = false;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const char32_t c = text::next(s, pos);
    if (c == '{') ++depth;
    if (c == '}') --depth;
    // Testing for zero or less, not zero alone, lets a name with a stray closing brace still be
    // cut into words. The inside of {van der} stays in one word.
    if (depth <= 0 && orvel_base::white_space(c)) {
      if (in_word) out.push_back(s.substr(start, at - start));
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      start = at;
    }
  }
  if (in_word) out.push_back(s.substr(start));
  return out;
}

// The parts of a name between its commas outside braces, trimmed.
std::vector<std::string_view> name_parts(std::string_view s) {
  std::vector<std::string_view> out;
  std::int64_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '{') ++depth;
    if (s[i] == '}') --depth;
    if (depth <= 0 && s[i] == ',') {
      out.push_back(orvel_base::trim_white_space(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The last part is added even when empty, so the result has one part more than there are cutting
  // commas and is not empty itself.
  out.push_back(orvel_base::trim_white_space(s.substr(start)));
  return out;
}

// True when the name is one brace group from its first character to its last.
bool one_group(std::string_view name) {
  if (name.size() < 2 || name.front() != '{' || name.back() != '}') return false;
  std::int64_t depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\') {
      // An escaped brace is text, not a bracket, so the character after a backslash is not
      // counted.
      ++i;
      continue;
    }
    if (name[i] == '{') ++depth;
    // The first return to depth 0 decides: in "{A} {B}" it comes at the third character, before
    // the end, so the name is not one group.
    if (name[i] == '}' && --depth == 0) return i + 1 == name.size();
  }
  return false;
}

// Cutting is done on the raw text, where braces still protect commas and spaces, and each piece is
// decoded afterwards. parse_names passes no empty name, which the word count below relies on.
Json name_object(std::string_view name) {
  if (equals_ascii_fold(name, "others")) return Json{{"literal", "others"}};
  if (one_group(name)) return Json{{"literal", decode(name.substr(1, name.size() - 2))}};
  const std::vector<std::string_view> parts = name_parts(name);
  if (parts.size() == 2) return person(decode(parts[0]), decode(parts[1]));
  if (parts.size() > 2) {
    // "von Last, Jr, First".
    std::string given;
    for (std::size_t i = 2; i < parts.size(); ++i) {
      if (i > 2) given += ", ";
      given.append(parts[i]);
    }
    Object out = person(decode(parts[0]), decode(given));
    // Tested after decoding, so a middle part of mere braces adds no suffix.
    if (std::string suffix = decode(parts[1]); !suffix.empty()) out["suffix"] = suffix;
    return out;
  }
  const std::vector<std::string_view> words = name_words(name);
  if (words.size() == 1) return Json{{"family", decode(name)}};
  // The family starts at the last word and takes in the lower-case words before it. For "Jan van
  // der Berg" the index goes from 3 to 1, giving the family "van der Berg" and the given name
  // "Jan". It stops at 1, so the given name keeps at least one word.
  std::size_t family = words.size() - 1;
  while (family > 1 && lower_initial(words[family - 1])) --family;
  return person(decode(join(words, family, words.size())), decode(join(words, 0, family)));
}

}  // namespace

std::string decode(std::string_view s) { return Decoder(s, false).run(); }

std::string decode_rich(std::string_view s) { return Decoder(s, true).run(); }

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
        // The cursor goes back to the white space after "and", so it can also lead into the next
        // one. In "A and and B" this yields an empty name between the two, which is left out of
        // the list below.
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
  // One word is the given name itself, with no room for a particle after it.
  if (words.size() < 2) {
    name["given"] = std::string(given);
    return name;
  }
  static constexpr std::string_view kParticles[] = {
      "de",  "di",  "da",  "du",  "la",  "le",  "zu",  "am",  "af",  "av",  "von",  "van",
      "der", "den", "del", "dos", "ten", "ter", "aus", "zur", "vom", "auf", "della"};
  // Takes an index of 1 or more, as it may look at the word before. A lower-case word must be in
  // the list. A capitalised one counts if it is Van, Von, Der or Den, or De after a word ending in
  // a full stop: "J. De" has a particle, "Maria De" has none.
  auto particle = [&](std::size_t i) {
    const std::string_view w = words[i];
    if (lower_initial(w))
      return std::find(std::begin(kParticles), std::end(kParticles), w) != std::end(kParticles);
    const std::string lower = text::to_lower(w);
    if (lower == "van" || lower == "von" || lower == "der" || lower == "den") return true;
    return lower == "de" && words[i - 1].ends_with('.');
  };
  // Walks back over the particles at the end of the given part, as written in "Berg, Jan van der".
  // There run goes from 3 to 1, so the given name is "Jan" and the particle "van der". The first
  // word is not tested and stays a given name.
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

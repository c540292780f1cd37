// OMML elements, runs and characters to LaTeX.
#include <algorithm>
#include <array>

#include "docx_math/math.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_math {

namespace chars = docx_model::chars;

namespace {

// Matched against a whole word of ASCII letters: "sin" becomes "\sin ", while "sinx" is no match.
// Membership also keeps a lone word of four or more letters, such as "sinh" or "arctan", from
// being taken for prose by has_words and runs_tex.
constexpr std::array<std::string_view, 29> kFunctions = {
    "sin",  "cos",  "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh",
    "cosh", "tanh", "log", "ln",  "lg",  "exp", "lim",    "max",    "min",    "sup",
    "inf",  "det",  "dim", "ker", "deg", "gcd", "arg",    "Pr",     "mod"};

// The command is stored without its backslash; plain adds that, and a blank behind it.
struct Greek {
  char32_t code;
  std::string_view command;
};

// Searched from front to back, so the order carries no meaning, but the array size must follow
// when a row is added. The var forms need care: U+03B5 is varepsilon and U+03F5 epsilon, U+03C6 is
// varphi and U+03D5 phi. A Greek letter without a row, such as capital Alpha (U+0391), goes
// through plain unchanged.
constexpr std::array<Greek, 40> kGreek = {{
    {0x03B1, "alpha"},      {0x03B2, "beta"},     {0x03B3, "gamma"}, {0x03B4, "delta"},
    {0x03B5, "varepsilon"}, {0x03F5, "epsilon"},  {0x03B6, "zeta"},  {0x03B7, "eta"},
    {0x03B8, "theta"},      {0x03D1, "vartheta"}, {0x03B9, "iota"},  {0x03BA, "kappa"},
    {0x03BB, "lambda"},     {0x03BC, "mu"},       {0x03BD, "nu"},    {0x03BE, "xi"},
    {0x03C0, "pi"},         {0x03D6, "varpi"},    {0x03C1, "rho"},   {0x03F1, "varrho"},
    {0x03C3, "sigma"},      {0x03C2, "varsigma"}, {0x03C4, "tau"},   {0x03C5, "upsilon"},
    {0x03C6, "varphi"},     {0x03D5, "phi"},      {0x03C7, "chi"},   {0x03C8, "psi"},
    {0x03C9, "omega"},      {0x0393, "Gamma"},    {0x0394, "Delta"}, {0x0398, "Theta"},
    {0x039B, "Lambda"},     {0x039E, "Xi"},       {0x03A0, "Pi"},    {0x03A3, "Sigma"},
    {0x03A5, "Upsilon"},    {0x03A6, "Phi"},      {0x03A8, "Psi"},   {0x03A9, "Omega"},
}};

bool is_function(std::string_view word) {
  return std::find(kFunctions.begin(), kFunctions.end(), word) != kFunctions.end();
}

// ASCII only: an accented or Greek letter is no letter here, so it ends a word and goes through
// plain.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool starts_with(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// Goes by the naming habit of OMML, where a property element ends in "Pr" (m:fPr, m:ctrlPr). The
// is_text test comes first because a text node keeps its characters in name, and text such as "Pr"
// would match.
bool is_props(const Node& n) { return !n.is_text && ends_with(n.name, "Pr"); }

// The single character of `text`, or 0 when it is not exactly one.
char32_t single(std::string_view text) {
  // Zero matches no case in the switches over this result, so empty or longer text takes their
  // default branch.
  if (text.empty()) return 0;
  const chars::Char c = chars::at(text, 0);
  return c.length == text.size() ? c.code : 0;
}

// Appends a piece to a row: a blank goes between a control word the row
// ends with and a piece that begins with a letter.
void append_piece(std::string& row, std::string_view piece) {
  if (!piece.empty() && is_letter(piece.front())) {
    // Walks back over the letters that end the row; a backslash just before them means they are a
    // command name. A row ending in "\right\rangle" followed by "x" becomes "\right\rangle x",
    // where without the blank LaTeX would read the unknown command "\ranglex". A row ending in
    // plain "ab" gets no blank.
    std::size_t k = row.size();
    while (k > 0 && is_letter(row[k - 1])) --k;
    if (k < row.size() && k > 0 && row[k - 1] == '\\') row += ' ';
  }
  row += piece;
}

const Node* first_props(const Node& run) { return run.child("m:rPr"); }

// An m:nor without m:val counts as on, and m:val "0" as off. A run for which this is true stays
// out of the phrase search of runs_tex and is written as one \text{...} by run.
bool normal_text(const Node& run) {
  const Node* pr = first_props(run);
  const Node* nor = pr ? pr->child("m:nor") : nullptr;
  if (!nor) return false;
  for (const auto& [k, v] : nor->attrs) {
    if (k == "m:val") return v != "0";
  }
  return true;
}

// The styles "p" (plain) and "b" (bold) are upright. A run without m:sty is not, since OMML sets
// math italic by default.
bool upright(const Node& run) {
  const Node* pr = first_props(run);
  const Node* sty = pr ? pr->child("m:sty") : nullptr;
  if (!sty) return false;
  for (const auto& [k, v] : sty->attrs) {
    if (k == "m:val") return v == "p" || v == "b";
  }
  return false;
}

bool aligned_here(const Node& run) {
  const Node* pr = first_props(run);
  return pr && pr->child("m:aln");
}

// The function test comes before the upright one, so an upright "sin" gives "\sin " and not
// "\mathrm{sin}". The blank after the command keeps a following letter apart from it. A single
// upright letter stays bare, and an empty word gives empty text, so callers may flush without
// checking.
std::string flush_word(std::string_view word, bool up) {
  if (is_function(word)) return "\\" + std::string(word) + " ";
  if (up && word.size() >= 2) return "\\mathrm{" + std::string(word) + "}";
  return std::string(word);
}

// E(x): the group of the first child named `name`.
std::string E(const Node& n, std::string_view name, MathContext& ctx) {
  // A missing child still yields "{}", so a command such as \frac keeps its full number of
  // arguments.
  return group(n.child(name), ctx);
}

// Whether `e` holds one grouping character and nothing else.
bool braced_alone(const Node* e) {
  if (!e) return false;
  const Node* only = nullptr;
  for (const Node& k : e->kids) {
    // Text nodes and property elements do not count as content; a second real child settles the
    // answer as false.
    if (k.is_text || is_props(k)) continue;
    if (only) return false;
    only = &k;
  }
  return only && only->name == "m:groupChr";
}

// R(x): the row of that child's children, without braces.
std::string R(const Node& n, std::string_view name, MathContext& ctx) {
  // A missing child gives empty text here, not "{}" as with E; radical relies on this to treat an
  // absent degree like a blank one.
  const Node* c = n.child(name);
  return c ? row_tex(c->kids, ctx) : std::string();
}

std::string accent_command(std::string_view chr, MathContext& ctx) {
  switch (single(chr)) {
    case 0x0302:
    case '^':
      return "\\hat";
    case 0x0303:
    case '~':
      return "\\tilde";
    case 0x0304:
    case 0x0305:
    case 0x00AF:
    case 0x203E:  // the spacing overline other writers (pandoc) put in a bar accent
      return "\\bar";
    case 0x0307:
    case 0x02D9:
      return "\\dot";
    case 0x0308:
    case 0x00A8:
      return "\\ddot";
    case 0x20D7:
    case 0x2192:
      return "\\vec";
    default:
      // An unlisted accent is still drawn, as a hat, and the count in ctx records that the result
      // differs from the source.
      ++ctx.approximated;
      return "\\hat";
  }
}

std::string nary_command(std::string_view chr, MathContext& ctx) {
  switch (single(chr)) {
    case 0x2211:
      return "\\sum";
    case 0x220F:
      return "\\prod";
    case 0x2210:
      return "\\coprod";
    case 0x222B:
      return "\\int";
    case 0x222C:
      return "\\iint";
    case 0x222D:
      return "\\iiint";
    case 0x222E:
      return "\\oint";
    case 0x22C3:
      return "\\bigcup";
    case 0x22C2:
      return "\\bigcap";
    // The other n-ary operators of Word's equation gallery, each as the
    // command the page draws it by.
    case 0x22C0:
      return "\\bigwedge";
    case 0x22C1:
      return "\\bigvee";
    case 0x2A00:
      return "\\bigodot";
    case 0x2A01:
      return "\\bigoplus";
    case 0x2A02:
      return "\\bigotimes";
    case 0x2A04:
      return "\\biguplus";
    case 0x2A06:
      return "\\bigsqcup";
    case 0x222F:
      return "\\oiint";
    case 0x2230:
      return "\\oiiint";
    case 0x2231:
      return "\\intclockwise";
    case 0x2232:
      return "\\varointclockwise";
    case 0x2233:
      return "\\ointctrclockwise";
    default:
      // An unlisted operator keeps its limits and body but is drawn as a sum, and is counted as
      // approximated.
      ++ctx.approximated;
      return "\\sum";
  }
}

std::string fraction(const Node& n, MathContext& ctx) {
  // Both parts arrive with their braces, so they can follow \frac directly: a over b gives
  // "\frac{a}{b}", and the linear types give "{a}/{b}".
  const std::string num = E(n, "m:num", ctx);
  const std::string den = E(n, "m:den", ctx);
  const std::string type = n.prop("m:fPr", "m:type").value_or("");
  if (type == "lin" || type == "skw") return num + "/" + den;
  // A bar-less fraction alone between round brackets does not get here, because delimiters turns
  // it into \binom first. One met elsewhere brings its own brackets and is counted as
  // approximated.
  if (type == "noBar") {
    ++ctx.approximated;
    return "\\left( \\frac" + num + den + " \\right)";
  }
  return "\\frac" + num + den;
}

std::string radical(const Node& n, MathContext& ctx) {
  // The degree is taken without braces because it goes between square brackets: a cube root of x
  // is "\sqrt[3]{x}". A hidden or blank degree gives the plain root.
  const std::string deg = R(n, "m:deg", ctx);
  if (on(n, "m:radPr", "m:degHide") || orvel_base::trim_white_space(deg).empty())
    return "\\sqrt" + E(n, "m:e", ctx);
  return "\\sqrt[" + deg + "]" + E(n, "m:e", ctx);
}

std::string nary(const Node& n, MathContext& ctx) {
  // Without a character the operator is the integral. The remaining pieces follow in LaTeX order:
  // a sum over "i=1" to "n" of "i" becomes "\sum_{i=1}^{n} {i}".
  std::string op = nary_command(n.prop("m:naryPr", "m:chr").value_or("\u222B"), ctx);
  if (!on(n, "m:naryPr", "m:subHide")) {
    const std::string s = E(n, "m:sub", ctx);
    // "{}" is what group returns for a missing or empty slot; leaving the script out avoids an
    // empty one on the operator.
    if (s != "{}") op += "_" + s;
  }
  if (!on(n, "m:naryPr", "m:supHide")) {
    const std::string s = E(n, "m:sup", ctx);
    if (s != "{}") op += "^" + s;
  }
  return op + " " + E(n, "m:e", ctx);
}

std::string matrix(const Node& n, MathContext& ctx) {
  std::string rows;
  bool first_row = true;
  for (const Node& mr : n.kids) {
    if (mr.is_text || mr.name != "m:mr") continue;
    std::string cells;
    // Flags, not a test for empty text, decide on the separators: a row whose first cell is empty
    // must still get its " & ", or the later cells would move one column to the left.
    bool first_cell = true;
    for (const Node& e : mr.kids) {
      if (e.is_text || e.name != "m:e") continue;
      if (!first_cell) cells += " & ";
      cells += row_tex(e.kids, ctx);
      first_cell = false;
    }
    if (!first_row) rows += " \\\\ ";
    rows += cells;
    first_row = false;
  }
  return "\\begin{matrix} " + rows + " \\end{matrix}";
}

// The LaTeX environment that draws both fences itself, or empty when the pair has none and the
// caller must write \left and \right. An open "{" with an empty closing character means cases.
std::string_view environment(std::string_view beg, std::string_view end) {
  if (beg == "\u2016" && end == "\u2016") return "Vmatrix";
  if (beg == "(" && end == ")") return "pmatrix";
  if (beg == "[" && end == "]") return "bmatrix";
  if (beg == "{" && end.empty()) return "cases";
  if (beg == "{" && end == "}") return "Bmatrix";
  if (beg == "|" && end == "|") return "vmatrix";
  return {};
}

std::string delimiters(const Node& n, MathContext& ctx) {
  // An absent character means the round bracket, whereas one present with an empty value stays
  // empty and is later written as an invisible fence. The two must not be merged, as the cases
  // form depends on an empty end.
  const std::string beg = n.prop("m:dPr", "m:begChr").value_or("(");
  const std::string end = n.prop("m:dPr", "m:endChr").value_or(")");
  std::vector<const Node*> es;
  for (const Node& k : n.kids) {
    if (!k.is_text && k.name == "m:e") es.push_back(&k);
  }
  // The special forms need exactly one m:e; with several, the separators have to be written, so
  // the general form at the end applies.
  if (es.size() == 1) {
    const Node& e = *es.front();
    // A binomial: a bar-less fraction alone between round brackets.
    std::vector<const Node*> content;
    for (const Node& k : e.kids) {
      // Text nodes are counted here but not in elements below, so text beside the fraction rules
      // out the binomial.
      if (k.is_text || !is_props(k)) content.push_back(&k);
    }
    // Has to be tested before the row is converted, since fraction would add a second pair of
    // brackets and count an approximation. The n over k of a binomial becomes "\binom{n}{k}".
    if (beg == "(" && end == ")" && content.size() == 1 && !content[0]->is_text &&
        content[0]->name == "m:f" && content[0]->prop("m:fPr", "m:type") == "noBar") {
      const Node& f = *content[0];
      return "\\binom" + group(f.child("m:num"), ctx) + group(f.child("m:den"), ctx);
    }
    std::vector<const Node*> elements;
    for (const Node& k : e.kids) {
      if (!k.is_text && !is_props(k)) elements.push_back(&k);
    }
    if (elements.size() == 1 && elements[0]->name == "m:eqArr") {
      // Calls array_rows directly because tex would wrap the rows in an aligned environment of
      // their own inside the one chosen here.
      const std::string rows = array_rows(*elements[0], ctx);
      const std::string_view env = environment(beg, end);
      if (!env.empty()) {
        const std::string e2(env);
        return "\\begin{" + e2 + "} " + rows + " \\end{" + e2 + "}";
      }
      return "\\left" + fence(beg) + " \\begin{matrix} " + rows + " \\end{matrix} \\right" +
             fence(end);
    }
    if (elements.size() == 1 && elements[0]->name == "m:m" && beg == "{" && end.empty()) {
      const std::string t = tex(*elements[0], ctx);
      constexpr std::string_view open = "\\begin{matrix}";
      constexpr std::string_view close = "\\end{matrix}";
      // The length test ensures that the opening and closing parts do not overlap, so the
      // subtraction below cannot wrap around. "\begin{matrix} a & b \end{matrix}" becomes
      // "\begin{cases} a & b \end{cases}".
      if (starts_with(t, open) && ends_with(t, close) && t.size() >= open.size() + close.size()) {
        return "\\begin{cases}" + t.substr(open.size(), t.size() - open.size() - close.size()) +
               "\\end{cases}";
      }
    }
  }
  // Two elements a and b with default characters give "\left( a | b \right)".
  const std::string sep = n.prop("m:dPr", "m:sepChr").value_or("|");
  std::string items;
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (i) items += " " + plain(sep) + " ";
    items += row_tex(es[i]->kids, ctx);
  }
  return "\\left" + fence(beg) + " " + items + " \\right" + fence(end);
}

std::string run_characters(std::string_view text, bool up) {
  std::string out;
  std::string word;
  for (std::size_t i = 0; i < text.size();) {
    const chars::Char c = chars::at(text, i);
    if (c.length == 1 && is_letter(text[i])) {
      word += text[i];
    } else {
      // A character that is no ASCII letter ends the word gathered so far, which must be written
      // before that character to keep the order: "2sin" becomes "2\sin ". The last word is flushed
      // by the return.
      out += flush_word(word, up);
      word.clear();
      out += plain(text.substr(i, c.length));
    }
    i += c.length;
  }
  return out + flush_word(word, up);
}

bool has_words(std::string_view text) {
  std::size_t pieces = 0;
  std::string_view only;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_letter(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && is_letter(text[j])) ++j;
    ++pieces;
    only = text.substr(i, j - i);
    i = j;
  }
  // Decides whether a lone run needs the phrase search of runs_tex. True does not mean prose:
  // "x+y" has two pieces and passes, yet comes out there as "x+y" again. "rate" passes as a single
  // long word, "sinh" does not.
  return pieces > 1 || (pieces == 1 && only.size() >= 4 && !is_function(only));
}

enum class Group { letters, blanks, other };

}  // namespace

const Node* Node::child(std::string_view wanted) const {
  // Only direct children are searched, and the first match wins. The pointer refers into kids, so
  // it holds only as long as that vector is unchanged.
  for (const Node& k : kids) {
    if (!k.is_text && k.name == wanted) return &k;
  }
  return nullptr;
}

std::optional<std::string> Node::prop(std::string_view properties,
                                      std::string_view property) const {
  // A missing properties element, a missing property and a property without m:val all give
  // nullopt; a caller that must tell them apart, as on does, has to look at the elements itself.
  const Node* pr = child(properties);
  const Node* p = pr ? pr->child(property) : nullptr;
  if (!p) return std::nullopt;
  for (const auto& [k, v] : p->attrs) {
    if (k == "m:val") return v;
  }
  return std::nullopt;
}

bool on(const Node& node, std::string_view properties, std::string_view flag) {
  if (const auto v = node.prop(properties, flag)) return *v == "1" || *v == "on" || *v == "true";
  const Node* pr = node.child(properties);
  const Node* f = pr ? pr->child(flag) : nullptr;
  if (!f) return false;
  // A flag element with an m:val that prop gave no value for cannot be: any
  // m:val was read above, so here the flag has none and is on.
  return true;
}

std::string group(const Node* node, MathContext& ctx) {
  // Callers count on the braces: scripts and arguments are joined without further grouping, and
  // nary compares with "{}" to detect an empty slot.
  if (!node) return "{}";
  return "{" + row_tex(node->kids, ctx) + "}";
}

std::string array_rows(const Node& node, MathContext& ctx) {
  std::string out;
  bool first = true;
  for (const Node& e : node.kids) {
    if (e.is_text || e.name != "m:e") continue;
    // Set anew for each row because row_tex clears the flag as it starts.
    ctx.align = true;
    if (!first) out += " \\\\ ";
    out += row_tex(e.kids, ctx);
    first = false;
  }
  ctx.align = false;
  return out;
}

std::string row_tex(const std::vector<Node>& nodes, MathContext& ctx) {
  // Takes the flag for this row alone and clears it before any child is converted. Otherwise rows
  // nested in a fraction or script would write " & " too, which belongs to the outer equation
  // array.
  const bool align = ctx.align;
  ctx.align = false;
  std::string row;
  // Neighbouring math runs are held back and converted together, since Word may split one phrase
  // over several runs and runs_tex can recognise it only in the joined text.
  std::vector<const Node*> pending;
  auto flush = [&] {
    if (pending.empty()) return;
    append_piece(row, runs_tex(pending, ctx));
    pending.clear();
  };
  for (const Node& n : nodes) {
    const bool is_run = !n.is_text && n.name == "m:r";
    if (align && is_run && aligned_here(n)) {
      // The runs before the mark must be written first so that they stay on its left: "x" followed
      // by an aligned "=1" gives "x & =1".
      flush();
      append_piece(row, " & ");
    }
    if (is_run && !normal_text(n)) {
      pending.push_back(&n);
      continue;
    }
    // Whatever is not a math run ends the gathered sequence, and the held runs go out first to
    // keep document order.
    flush();
    append_piece(row, tex(n, ctx));
  }
  flush();
  return row;
}

std::string tex(const Node& n, MathContext& ctx) {
  if (n.is_text) return {};
  const std::string_view name = n.name;
  if (name == "m:r") return run(n);
  if (name == "m:f") return fraction(n, ctx);
  if (name == "m:d") return delimiters(n, ctx);
  if (name == "m:m") return matrix(n, ctx);
  if (name == "m:eqArr") return "\\begin{aligned} " + array_rows(n, ctx) + " \\end{aligned}";
  if (name == "m:rad") return radical(n, ctx);
  if (name == "m:acc") {
    const std::string command = accent_command(n.prop("m:accPr", "m:chr").value_or("\u0302"), ctx);
    return command + E(n, "m:e", ctx);
  }
  if (name == "m:bar") {
    // An absent position compares unequal to "bot" and gives the overline. A bar below is dropped,
    // leaving its base, and counted.
    if (n.prop("m:barPr", "m:pos") == "bot") {
      ++ctx.approximated;
      return E(n, "m:e", ctx);
    }
    return "\\overline" + E(n, "m:e", ctx);
  }
  if (name == "m:groupChr") {
    // A brace under or over its base (Word's default character is the
    // bottom brace); any other grouping character is left out.
    switch (single(n.prop("m:groupChrPr", "m:chr").value_or("\u23DF"))) {
      case 0x23DF:
      case 0xFE38:
        return "\\underbrace" + E(n, "m:e", ctx);
      case 0x23DE:
      case 0xFE37:
        return "\\overbrace" + E(n, "m:e", ctx);
      default:
        return E(n, "m:e", ctx);
    }
  }
  if (name == "m:box" || name == "m:borderBox" || name == "m:phant") {
    return E(n, "m:e", ctx);
  }
  if (name == "m:sSub") return E(n, "m:e", ctx) + "_" + E(n, "m:sub", ctx);
  if (name == "m:sSup") return E(n, "m:e", ctx) + "^" + E(n, "m:sup", ctx);
  if (name == "m:sSubSup") {
    const std::string e = E(n, "m:e", ctx);
    const std::string sub = E(n, "m:sub", ctx);
    return e + "_" + sub + "^" + E(n, "m:sup", ctx);
  }
  if (name == "m:sPre") {
    const std::string sub = E(n, "m:sub", ctx);
    const std::string sup = E(n, "m:sup", ctx);
    // The empty group gives the scripts something to attach to, so that they stand in front of the
    // base.
    return "{}_" + sub + "^" + sup + E(n, "m:e", ctx);
  }
  if (name == "m:nary") return nary(n, ctx);
  if (name == "m:func") {
    // The name is taken without braces so that it remains a bare command in front of its argument.
    const std::string fname = R(n, "m:fName", ctx);
    return fname + " " + E(n, "m:e", ctx);
  }
  if (name == "m:limLow" || name == "m:limUpp") {
    // A brace's label is the brace's own script (set under or over it), so
    // the brace is not grouped away from it.
    const std::string e = braced_alone(n.child("m:e")) ? R(n, "m:e", ctx) : E(n, "m:e", ctx);
    return e + (name == "m:limLow" ? "_" : "^") + E(n, "m:lim", ctx);
  }
  // Must precede the fallback below, which treats an unknown element as transparent and converts
  // its children.
  if (ends_with(name, "Pr")) return {};
  return row_tex(n.kids, ctx);
}

std::string run_text(const Node& r) {
  std::string out;
  for (const Node& k : r.kids) {
    if (k.is_text || (k.name != "m:t" && k.name != "w:t")) continue;
    for (const Node& t : k.kids) {
      // A text node carries its characters in name. Properties and other children of the run add
      // nothing.
      if (t.is_text) out += t.name;
    }
  }
  return out;
}

std::string run(const Node& r) {
  const std::string text = run_text(r);
  if (text.empty()) return {};
  if (normal_text(r)) {
    std::string kept;
    for (const char c : text) {
      // A backslash or brace could end the \text group early or leave it open, so these are
      // removed: "a{b" gives "\text{ab}".
      if (c != '\\' && c != '{' && c != '}') kept += c;
    }
    return "\\text{" + kept + "}";
  }
  return run_characters(text, upright(r));
}

std::string runs_tex(const std::vector<const Node*>& runs, MathContext& /*ctx*/) {
  if (runs.empty()) return {};
  // The short way for a single run with nothing that could be a phrase.
  if (runs.size() == 1 && !has_words(run_text(*runs.front()))) return run(*runs.front());
  std::string text;
  bool up = true;
  for (const Node* r : runs) {
    text += run_text(*r);
    // The joined text counts as upright only if each of its runs is; one italic run makes it all
    // non-upright.
    up = up && upright(*r);
  }
  // Groups: letters, blanks (U+0020 and U+00A0), each other character alone.
  struct Piece {
    Group kind;
    std::string_view text;
  };
  std::vector<Piece> groups;
  for (std::size_t i = 0; i < text.size();) {
    const chars::Char c = chars::at(text, i);
    const bool letter = c.length == 1 && is_letter(text[i]);
    const bool blank_char = c.code == 0x20 || c.code == 0xA0;
    const Group kind = letter ? Group::letters : blank_char ? Group::blanks : Group::other;
    if (kind != Group::other && !groups.empty() && groups.back().kind == kind) {
      // Lengthens the last view over the next character, which works because the pieces lie side
      // by side in text. The views point into text, so it must not change while groups is in use.
      groups.back().text =
          std::string_view(groups.back().text.data(), groups.back().text.size() + c.length);
    } else {
      groups.push_back({kind, std::string_view(text).substr(i, c.length)});
    }
    i += c.length;
  }
  std::string out;
  for (std::size_t o = 0; o < groups.size();) {
    const Piece& g = groups[o];
    if (g.kind == Group::other) {
      out += plain(g.text);
      ++o;
      continue;
    }
    if (g.kind == Group::blanks) {
      // A blank outside a phrase is dropped, as LaTeX ignores it in math: "a b" comes out as "ab".
      ++o;
      continue;
    }
    std::size_t w = o;
    std::size_t longest = g.text.size();
    // Steps over blank and word pairs, leaving w on the last word of the stretch. For "if x is"
    // the groups are word, blank, word, blank, word, so w ends at 4, words is 3 and longest is 2,
    // which makes it a phrase.
    while (w + 2 < groups.size() && groups[w + 1].kind == Group::blanks &&
           groups[w + 2].kind == Group::letters) {
      w += 2;
      longest = std::max(longest, groups[w].text.size());
    }
    const std::size_t words = (w - o) / 2 + 1;
    // Several words need one of at least two letters, so that spaced variables such as "a b" stay
    // math. A single word needs four letters and must not be a function name.
    const bool phrase =
        (words >= 2 && longest >= 2) || (words == 1 && g.text.size() > 3 && !is_function(g.text));
    if (!phrase) {
      out += flush_word(g.text, up);
      ++o;
      continue;
    }
    std::string t;
    // Blanks next to the phrase go inside \text, since they would vanish outside it: "2 per hour"
    // becomes "2\text{ per hour}". At the start or end of the whole text they are left out.
    if (o > 0 && groups[o - 1].kind == Group::blanks && !out.empty()) t += ' ';
    for (std::size_t k = o; k <= w; ++k) t += groups[k].text;
    if (w + 1 < groups.size() && groups[w + 1].kind == Group::blanks && w + 2 < groups.size()) {
      t += ' ';
    }
    out += "\\text{" + t + "}";
    // Continues behind the last word; a blank standing there was already taken into the phrase and
    // is now skipped.
    o = w + 1;
  }
  return out;
}

std::string plain(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const chars::Char c = chars::at(text, i);
    const std::string_view ch = text.substr(i, c.length);
    i += c.length;
    const auto greek = std::find_if(kGreek.begin(), kGreek.end(),
                                    [&](const Greek& g) { return g.code == c.code; });
    if (greek != kGreek.end()) {
      // The blank ends the command, so alpha followed by "x" reads "\alpha x".
      out += "\\" + std::string(greek->command) + " ";
      continue;
    }
    switch (c.code) {
      case '#':
      case '$':
      case '%':
      case '&':
        out += '\\';
        out += ch;
        break;
      case '{':
        out += "\\{";
        break;
      case '}':
        out += "\\}";
        break;
      // A caret or an underscore is the character written (the linear form
      // of a script that Word shows as typed), escaped as the page reads it.
      case '^':
        out += "\\^";
        break;
      case '_':
        out += "\\_";
        break;
      case '\\':
      // Both are dropped: a bare backslash would start a command, and LaTeX reads a tilde as a
      // space.
      case '~':
        break;
      // The Unicode minus sign becomes the ASCII hyphen, which LaTeX math sets as a minus.
      case 0x2212:
        out += '-';
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string fence(std::string_view d) {
  // These can follow \left or \right as they are. The length test also guards d[0] against empty
  // text.
  if (d.size() == 1 && std::string_view("()/<>[]|").find(d[0]) != std::string_view::npos) {
    return std::string(d);
  }
  switch (single(d)) {
    case '\\':
      return "\\backslash";
    case '{':
      return "\\{";
    case '}':
      return "\\}";
    case 0x27E8:
    case 0x2329:
      return "\\langle";
    case 0x27E9:
    case 0x232A:
      return "\\rangle";
    case 0x2016:
      return "\\Vert";
    case 0x230A:
      return "\\lfloor";
    case 0x230B:
      return "\\rfloor";
    case 0x2308:
      return "\\lceil";
    case 0x2309:
      return "\\rceil";
    default:
      // The invisible fence, used for an empty or unlisted character. Something must be written,
      // since LaTeX requires a delimiter after both \left and \right: an open "{" alone gives
      // "\left\{ ... \right.".
      return ".";
  }
}

}  // namespace orvel_docx::docx_math

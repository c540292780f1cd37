#include "docx_math/math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "docx_common/escape.h"

namespace {

namespace m = orvel_docx::docx_math;

// Markup of a run, a run with properties, and small wrappers.
std::string r(const std::string& text, const std::string& pr = "") {
  return "<m:r>" + (pr.empty() ? "" : "<m:rPr>" + pr + "</m:rPr>") + "<m:t>" + text +
         "</m:t></m:r>";
}
std::string el(const std::string& name, const std::string& inner) {
  return "<" + name + ">" + inner + "</" + name + ">";
}

struct Out {
  std::vector<std::string> tex;
  std::uint64_t approximated;
};

Out one(const std::string& inner, bool display = false) {
  m::MathContext ctx;
  auto tex = m::equations(inner, display, ctx);
  return {tex, ctx.approximated};
}

std::string tex1(const std::string& inner) {
  const Out o = one(inner);
  return o.tex.empty() ? "<none>" : o.tex.front();
}

TEST(Equations, EachConstructHasOneShape) {
  const std::string ab = el("m:num", r("a")) + el("m:den", r("b"));
  const std::string nk = el("m:num", r("n")) + el("m:den", r("k"));
  const std::string noBar = "<m:fPr><m:type m:val=\"noBar\"/></m:fPr>";
  struct Case {
    std::string omml, tex;
    std::uint64_t approximated;
  };
  const Case cases[] = {
      {el("m:f", ab), "\\frac{a}{b}", 0},
      {el("m:f", "<m:fPr><m:type m:val=\"lin\"/></m:fPr>" + ab), "{a}/{b}", 0},
      {el("m:f", noBar + nk), "\\left( \\frac{n}{k} \\right)", 1},
      {el("m:d", el("m:e", el("m:f", noBar + nk))), "\\binom{n}{k}", 0},
      {el("m:sSup", el("m:e", r("x")) + el("m:sup", r("2"))), "{x}^{2}", 0},
      {el("m:sPre", el("m:sub", r("a")) + el("m:sup", r("b")) + el("m:e", r("X"))), "{}_{a}^{b}{X}",
       0},
      {el("m:rad", el("m:deg", "") + el("m:e", r("x"))), "\\sqrt{x}", 0},
      {el("m:rad", "<m:radPr><m:degHide/></m:radPr>" + el("m:deg", r("3")) + el("m:e", r("x"))),
       "\\sqrt{x}", 0},
      {el("m:rad", el("m:deg", r("3")) + el("m:e", r("x"))), "\\sqrt[3]{x}", 0},
      {el("m:nary", el("m:sub", "") + el("m:sup", "") + el("m:e", r("f"))), "\\int {f}", 0},
      {el("m:nary", "<m:naryPr><m:supHide m:val=\"1\"/></m:naryPr>" + el("m:sub", r("0")) +
                        el("m:sup", r("1")) + el("m:e", r("f"))),
       "\\int_{0} {f}", 0},
      {el("m:nary", "<m:naryPr><m:chr m:val=\"∑\"/></m:naryPr>" + el("m:sub", r("i=1")) +
                        el("m:sup", r("n")) + el("m:e", r("a"))),
       "\\sum_{i=1}^{n} {a}", 0},
      {el("m:nary", "<m:naryPr><m:chr m:val=\"★\"/></m:naryPr>" + el("m:e", r("a"))), "\\sum {a}",
       1},
      {el("m:nary", "<m:naryPr><m:chr m:val=\"⋀\"/></m:naryPr>" + el("m:e", r("a"))),
       "\\bigwedge {a}", 0},
      {el("m:nary", "<m:naryPr><m:chr m:val=\"∯\"/></m:naryPr>" + el("m:e", r("a"))), "\\oiint {a}",
       0},
      {el("m:nary", "<m:naryPr><m:chr m:val=\"∰\"/></m:naryPr>" + el("m:e", r("a"))),
       "\\oiiint {a}", 0},
      // Braces under and over (the bottom one is Word's default), their labels
      // as the limit below or above.
      {el("m:limLow", el("m:e", el("m:groupChr", el("m:e", r("a+b")))) + el("m:lim", r("n"))),
       "\\underbrace{a+b}_{n}", 0},
      {el("m:limUpp",
          el("m:e", el("m:groupChr",
                       "<m:groupChrPr><m:chr m:val=\"⏞\"/></m:groupChrPr>" + el("m:e", r("x")))) +
              el("m:lim", r("k"))),
       "\\overbrace{x}^{k}", 0},
      {el("m:groupChr", "<m:groupChrPr><m:chr m:val=\"⏞\"/><m:pos m:val=\"top\"/></m:groupChrPr>" +
                            el("m:e", r("x"))),
       "\\overbrace{x}", 0},
      {el("m:groupChr", "<m:groupChrPr><m:chr m:val=\"→\"/></m:groupChrPr>" + el("m:e", r("x"))),
       "{x}", 0},
      {el("m:acc", el("m:e", r("x"))), "\\hat{x}", 0},
      {el("m:acc", "<m:accPr><m:chr m:val=\"⃗\"/></m:accPr>" + el("m:e", r("v"))), "\\vec{v}", 0},
      {el("m:acc", "<m:accPr><m:chr m:val=\"*\"/></m:accPr>" + el("m:e", r("v"))), "\\hat{v}", 1},
      {el("m:acc", "<m:accPr><m:chr m:val=\"‾\"/></m:accPr>" + el("m:e", r("x"))), "\\bar{x}", 0},
      {el("m:bar", el("m:e", r("x"))), "\\overline{x}", 0},
      {el("m:bar", "<m:barPr><m:pos m:val=\"bot\"/></m:barPr>" + el("m:e", r("x"))), "{x}", 1},
      {el("m:func", el("m:fName", r("sin", "<m:sty m:val=\"p\"/>")) + el("m:e", r("x"))),
       "\\sin {x}", 0},
      {el("m:limLow", el("m:e", r("lim")) + el("m:lim", r("n→∞"))), "{\\lim }_{n→∞}", 0},
      {el("m:box", el("m:e", r("x"))) + el("m:phant", el("m:e", r("y"))), "{x}{y}", 0},
      {el("m:d", el("m:e", r("x"))), "\\left( x \\right)", 0},
      {el("m:d", el("m:e", r("a")) + el("m:e", r("b"))), "\\left( a | b \\right)", 0},
      {el("m:d",
          "<m:dPr><m:begChr m:val=\"\"/><m:endChr m:val=\"⟩\"/></m:dPr>" + el("m:e", r("a"))),
       "\\left. a \\right\\rangle", 0},
      {el("m:d", "<m:dPr><m:begChr m:val=\"&lt;\"/></m:dPr>" + el("m:e", r("a"))),
       "\\left. a \\right)", 0},
      {el("m:d",
          "<m:dPr><m:begChr m:val=\"\\\"/><m:endChr m:val=\"‖\"/></m:dPr>" + el("m:e", r("a"))),
       "\\left\\backslash a \\right\\Vert", 0},
      {el("m:d", "<m:dPr><m:begChr m:val=\"{\"/><m:endChr m:val=\"\"/></m:dPr>" +
                     el("m:e", el("m:eqArr", el("m:e", r("1")) + el("m:e", r("0"))))),
       "\\begin{cases} 1 \\\\ 0 \\end{cases}", 0},
      {el("m:d", "<m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr>" +
                     el("m:e", el("m:eqArr", el("m:e", r("1"))))),
       "\\begin{bmatrix} 1 \\end{bmatrix}", 0},
      {el("m:d",
          "<m:dPr><m:endChr m:val=\"]\"/></m:dPr>" + el("m:e", el("m:eqArr", el("m:e", r("1"))))),
       "\\left( \\begin{matrix} 1 \\end{matrix} \\right]", 0},
      {el("m:d", "<m:dPr><m:begChr m:val=\"{\"/><m:endChr m:val=\"\"/></m:dPr>" +
                     el("m:e", el("m:m", el("m:mr", el("m:e", r("a")) + el("m:e", r("b")))))),
       "\\begin{cases} a & b \\end{cases}", 0},
      {el("m:m", el("m:mr", el("m:e", r("a")) + el("m:e", r("b"))) + el("m:mr", el("m:e", r("c")))),
       "\\begin{matrix} a & b \\\\ c \\end{matrix}", 0},
      // Alignment points: in a row of an equation array, not in rows nested inside it.
      {el("m:eqArr",
          el("m:e", r("a") + r("=", "<m:aln/>") + r("b") +
                        el("m:f", el("m:num", r("1", "<m:aln/>")) + el("m:den", r("2"))))),
       "\\begin{aligned} a & =b\\frac{1}{2} \\end{aligned}", 0},
      // Runs, characters and words.
      {r("αβ"), "\\alpha \\beta", 0},
      {r("2πr"), "2\\pi r", 0},
      {r("dx", "<m:sty m:val=\"p\"/>"), "\\mathrm{dx}", 0},
      {r("dx", "<m:sty m:val=\"i\"/>"), "dx", 0},
      {r("{a}\\b", "<m:nor/>"), "\\text{ab}", 0},
      {r("a", "<m:nor m:val=\"0\"/>"), "a", 0},
      // A linear-format script keeps its caret and underscore; the tilde goes.
      {r("x^2_~"), "x\\^2\\_", 0},
      {r("e^x"), "e\\^x", 0},
      {r("50%#{}−"), "50\\%\\#\\{\\}-", 0},
      {r("speed of light"), "\\text{speed of light}", 0},
      {r("a b c"), "abc", 0},
      {r("sin"), "\\sin", 0},
      {r("sin") + r("x"), "\\text{sinx}", 0},
      {r("if x"), "\\text{if x}", 0},
      {r("x = total cost"), "x=\\text{ total cost}", 0},
      {el("m:d", "<m:dPr><m:endChr m:val=\"⟩\"/></m:dPr>" + el("m:e", r("a"))) + r("b"),
       "\\left( a \\right\\rangle b", 0},
      {"<w:ins>" + r("y") + "</w:ins>", "y", 0},
      {"<m:t>outside</m:t>", "<none>", 0},
  };
  for (const Case& c : cases) {
    const Out o = one(c.omml);
    EXPECT_EQ(o.tex.empty() ? "<none>" : o.tex.front(), c.tex) << c.omml;
    EXPECT_EQ(o.approximated, c.approximated) << c.omml;
  }
}

TEST(Equations, DisplayBlocksGiveOneEquationPerChildAndEmptyOnesNone) {
  EXPECT_TRUE(one("").tex.empty());
  EXPECT_TRUE(one("  \n ").tex.empty());
  EXPECT_TRUE(one(r(" ")).tex.empty());
  const std::string para = "<m:oMathParaPr/>" + el("m:oMath", r("a")) + el("m:oMath", r("b"));
  EXPECT_EQ(one(para, true).tex, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(one("<m:oMathParaPr/>", true).tex.empty());
  // Inline, the whole top level is one equation.
  EXPECT_EQ(one(r("a") + r("b")).tex, std::vector<std::string>{"ab"});
  // White space inside, U+00A0 too, becomes one blank.
  EXPECT_EQ(tex1(r("a") + "<m:r><m:rPr><m:nor/></m:rPr><m:t>x \u00a0 y</m:t></m:r>"),
            "a\\text{x y}");
}

TEST(Equations, BrokenAndHostileMarkupGivesWhatWasRead) {
  // Cut off in the middle: the equation read so far.
  EXPECT_EQ(tex1(el("m:f", el("m:num", r("a"))).substr(0, 40)), "\\frac{a}{}");
  // References: decoded when they are the reader's own, dropped otherwise.
  EXPECT_EQ(tex1("<m:r><m:t>a&lt;b&#x41;&#X41;&nbsp;</m:t></m:r>"), "a<bA");
  // Invalid UTF-8 is replaced.
  EXPECT_EQ(tex1(r("a\xff")), "a\xEF\xBF\xBD");
  // Deep nesting: the tree keeps 256 levels and the text below as one run.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<m:e>";
  deep += r("x");
  const Out o = one(deep);
  ASSERT_EQ(o.tex.size(), 1u);
  EXPECT_EQ(o.tex.front(), "x");
  EXPECT_EQ(o.approximated, 1u);
  // Within the bound nothing is counted.
  std::string shallow;
  for (int i = 0; i < 100; ++i)
    shallow = el("m:sSup", el("m:e", shallow.empty() ? r("x") : shallow) + el("m:sup", r("2")));
  EXPECT_EQ(one(shallow).approximated, 0u);
  // A huge run converts in one pass.
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(tex1(r(big)).size(), big.size() + 7);  // \text{...}
}

// Each equation's own markup is kept beside its LaTeX as the writer can
// give it back: math elements alone, Word's run properties left out, empty
// elements written empty; anything else outside the math namespace, a
// foreign attribute, a quote that would need quoting anew or nesting past
// the bound keeps no markup. Kept markup read again is itself.
TEST(Equations, EachKeepsItsOwnMarkupWhereItIsMathAlone) {
  const std::string word = R"(<w:rPr><w:rFonts w:ascii="Cambria Math"/><w:i/></w:rPr>)";
  std::string deep = r("x"), shallow = r("x");
  for (std::size_t i = 0; i < m::kMaxKeptDepth; ++i) deep = el("m:e", deep);
  for (std::size_t i = 0; i + 3 < m::kMaxKeptDepth; ++i) shallow = el("m:e", shallow);
  struct Case {
    std::string inner, omml;
  };
  const Case cases[] = {
      {"<m:r>" + word + "<m:t>a</m:t></m:r>", "<m:oMath><m:r><m:t>a</m:t></m:r></m:oMath>"},
      {el("m:f", "<m:fPr><m:ctrlPr>" + word + "</m:ctrlPr></m:fPr>" + el("m:num", r("1")) +
                     el("m:den", r("2"))),
       "<m:oMath><m:f><m:fPr><m:ctrlPr/></m:fPr><m:num><m:r><m:t>1</m:t></m:r></m:num><m:den><m:r>"
       "<m:t>2</m:t></m:r></m:den></m:f></m:oMath>"},
      {"\n  " + r("a&amp;b&lt;c") + "\n", "<m:oMath><m:r><m:t>a&amp;b&lt;c</m:t></m:r></m:oMath>"},
      {R"(<m:r><m:rPr><m:sty m:val="p"/></m:rPr><m:t xml:space="preserve"> x </m:t></m:r>)",
       R"(<m:oMath><m:r><m:rPr><m:sty m:val="p"/></m:rPr><m:t xml:space="preserve"> x </m:t></m:r></m:oMath>)"},
      {shallow, "<m:oMath>" + shallow + "</m:oMath>"},
      {r("a") + R"(<w:ins w:id="1"><m:r><m:t>b</m:t></m:r></w:ins>)", ""},
      {R"(<m:r><w:t>a</w:t></m:r>)" + r("b"), ""},
      {R"(<m:r w:rsidR="00AB"><m:t>a</m:t></m:r>)", ""},
      {R"(<m:r><m:rPr><m:sty m:val='"'/></m:rPr><m:t>a</m:t></m:r>)", ""},
      {deep, ""},
  };
  for (const Case& c : cases) {
    m::MathContext ctx;
    const auto kept = m::kept_equations(c.inner, false, ctx);
    ASSERT_EQ(kept.size(), 1u) << c.inner;
    EXPECT_EQ(kept[0].tex, one(c.inner).tex.front()) << c.inner;
    EXPECT_EQ(kept[0].omml, c.omml) << c.inner;
    if (c.omml.empty()) continue;
    const std::string inside = c.omml.substr(9, c.omml.size() - 19);
    const auto again = m::kept_equations(inside, false, ctx);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].omml, c.omml) << "read again";
  }
  // A display block keeps each of its equations' markup, in order.
  m::MathContext ctx;
  const auto para = m::kept_equations(
      "<m:oMathParaPr/>" + el("m:oMath", r("a")) + el("m:oMath", r(" ")) + el("m:oMath", r("b")),
      true, ctx);
  ASSERT_EQ(para.size(), 2u);
  EXPECT_EQ(para[1].omml, "<m:oMath><m:r><m:t>b</m:t></m:r></m:oMath>");
}

TEST(Equations, PropertiesAndFlags) {
  m::MathContext ctx;
  const m::Node root = m::read_tree(
      "<m:radPr><m:degHide/><m:a m:val=\"0\"/><m:b m:val=\"on\"/><m:c m:val=\"x\"/></m:radPr>",
      ctx);
  m::Node host;
  host.name = "m:rad";
  host.kids = root.kids;
  EXPECT_TRUE(m::on(host, "m:radPr", "m:degHide"));
  EXPECT_FALSE(m::on(host, "m:radPr", "m:a"));
  EXPECT_TRUE(m::on(host, "m:radPr", "m:b"));
  EXPECT_FALSE(m::on(host, "m:radPr", "m:c"));
  EXPECT_FALSE(m::on(host, "m:radPr", "m:missing"));
  EXPECT_EQ(m::fence(""), ".");
  EXPECT_EQ(m::fence("⌈"), "\\lceil");
  EXPECT_EQ(m::fence("\u2329"), "\\langle");
  EXPECT_EQ(m::plain("ΑΒϵε"), "ΑΒ\\epsilon \\varepsilon ");
}

TEST(Equations, GeneralReferences) {
  using orvel_docx::docx_import::general_ref;
  EXPECT_EQ(general_ref("#x41"), "A");
  EXPECT_EQ(general_ref("#X41"), "");
  EXPECT_EQ(general_ref("nbsp"), "");
  EXPECT_EQ(general_ref("#65"), "A");
  EXPECT_EQ(general_ref("#1"), "\x01");
  EXPECT_EQ(general_ref("#0"), "");
  EXPECT_EQ(general_ref("#xD800"), "");
  EXPECT_EQ(general_ref("#x110000"), "");
  EXPECT_EQ(general_ref("#+65"), "");
  EXPECT_EQ(general_ref("quot"), "\"");
  EXPECT_EQ(general_ref("#99999999999999999999"), "");
}

// The corpus's equations: every one converts, and the constructs LaTeX
// cannot draw the same are few.
TEST(Equations, CorpusEquationsConvert) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  for (const char* name :
       {"pandoc__equations.docx", "poi__stress007.docx", "markitdown__equations.docx"}) {
    const auto parts = corpus::parts(corpus::kDocx / name,
                                     [](const std::string& n) { return n == "word/document.xml"; });
    ASSERT_EQ(parts.size(), 1u) << name;
    const std::string& xml = parts.front().second;
    m::MathContext ctx;
    std::size_t found = 0;
    for (std::size_t at = xml.find("<m:oMath>"); at != std::string::npos;
         at = xml.find("<m:oMath>", at + 1)) {
      const std::size_t end = xml.find("</m:oMath>", at);
      ASSERT_NE(end, std::string::npos);
      const auto tex = m::equations(std::string_view(xml).substr(at + 9, end - at - 9), false, ctx);
      found += tex.size();
      for (const std::string& t : tex) EXPECT_EQ(t.find('\n'), std::string::npos) << name;
    }
    EXPECT_GT(found, 0u) << name;
  }
}

}  // namespace

// The BibTeX reader: entries to CSL-JSON items, the problems it reports, the
// LaTeX it decodes, the names it splits, and its bounds on hostile input.
#include "orvel_cite/bibtex.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using orvel_cite::Json;
using orvel_cite::Object;
namespace bibtex = orvel_cite::bibtex;

// Reads a BibTeX text and gives its records as one JSON array in the reader's order. The problems
// are dropped here, so a test that cares about them has to call problems as well.
Json items(std::string_view text) {
  // Starting from an array matters for input without entries: a default Json is null and would not
  // equal the expected "[]".
  Json out = Json::array();
  // Looping over the member of the returned temporary keeps the whole result alive until the loop
  // ends, so moving each record out is fine.
  for (Object& o : bibtex::from_bibtex(text).records) out.push_back(std::move(o));
  return out;
}

// Gives the problems as the text a user would see, line number included, in the order reported.
// Comparing the whole vector therefore checks wording, line, order and number at once.
std::vector<std::string> problems(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& p : bibtex::from_bibtex(text).problems) out.push_back(p.shown());
  return out;
}

// Pairs small inputs with the complete array they must give, so an extra field fails just as a
// missing one does. In the group case journal is written before booktitle, yet booktitle takes
// container-title and journal becomes bibtex-journal: the order within the group decides, not the
// order in the entry. A range such as 1965/81 keeps its end as written, giving 81 and not 1981.
TEST(Bibtex, EntriesBecomeItems) {
  // The member items holds the expected JSON as text, while items(...) in the loop below is still
  // the helper function. The name is there only to identify a failing row.
  struct Case {
    const char* name;
    const char* bib;
    const char* items;
  } cases[] = {
      {"nothing", "", "[]"},
      {"no @ at all", "just words { and braces }", "[]"},
      {"case of type and field names does not matter, the key keeps its case",
       "@ARTICLE{Key1, TITLE = {A}}",
       R"([{"id": "Key1", "title": "A", "type": "article-journal"}])"},
      {"parentheses, quotes and a trailing comma",
       "@book(k, title = \"The {B}ook\", publisher={P},)",
       R"([{"id": "k", "publisher": "P", "title": "The Book", "type": "book"}])"},
      {"unknown types are documents, unmapped fields kept with a prefix",
       "@other{k, urldate = {2020-01-01}, eprint = {2101.00001}}",
       R"([{"bibtex-urldate": "2020-01-01", "id": "k", "number": "2101.00001", "type": "document"}])"},
      {"year and month", "@misc{k, year = 2020, month = sep}",
       R"([{"id": "k", "issued": {"date-parts": [[2020, 9]]}, "type": "document"}])"},
      {"months by number and by name",
       "@misc{a, year=2020, month={June}} @misc{b, year=2020, month=5}",
       R"([{"id": "a", "issued": {"date-parts": [[2020, 6]]}, "type": "document"},
           {"id": "b", "issued": {"date-parts": [[2020, 5]]}, "type": "document"}])"},
      {"a month out of range keeps the year", "@misc{k, year = 2020, month = 13}",
       R"([{"id": "k", "issued": {"date-parts": [[2020]]}, "type": "document"}])"},
      {"a year that is no number gives no date at all", "@misc{k, year = {n.d.}}",
       R"([{"id": "k", "type": "document"}])"},
      {"a date wins over year and month", "@misc{k, date = {2020-05-17}, year = 1999, month = jan}",
       R"([{"id": "k", "issued": {"date-parts": [[2020, 5, 17]]}, "type": "document"}])"},
      {"a date that does not read falls back",
       "@misc{k, date = {May 2020}, year = 2020, month = may}",
       R"([{"id": "k", "issued": {"date-parts": [[2020, 5]]}, "type": "document"}])"},
      {"a range of years is two dates, an open one its start",
       "@misc{a, year = {1965--1981}} @misc{b, year = {1965/81}} @misc{c, year = {-5--3}}"
       "@misc{d, year = {1987--date{}}} @misc{e, year = {1987 x}}",
       R"([{"id": "a", "issued": {"date-parts": [[1965], [1981]]}, "type": "document"},
           {"id": "b", "issued": {"date-parts": [[1965], [81]]}, "type": "document"},
           {"id": "c", "type": "document"},
           {"id": "d", "issued": {"date-parts": [[1987]]}, "type": "document"},
           {"id": "e", "type": "document"}])"},
      {"TeX in a year or month reads as its text",
       "@misc{k, year = \"{\\noopsort{1973b}}1973\", month = {{Sep}}}",
       R"([{"id": "k", "issued": {"date-parts": [[1973, 9]]}, "type": "document"}])"},
      {"a date range is two dates", "@misc{k, date = {1984/1986}}",
       R"([{"id": "k", "issued": {"date-parts": [[1984], [1986]]}, "type": "document"}])"},
      {"a range of full dates, and a month out of range dropped with its day",
       "@misc{a, date = {2020-05-17/2020-06-01}} @misc{b, date = {2020-21-01}}",
       R"([{"id": "a", "issued": {"date-parts": [[2020, 5, 17], [2020, 6, 1]]}, "type": "document"},
           {"id": "b", "issued": {"date-parts": [[2020]]}, "type": "document"}])"},
      {"@string names, concatenation, case-blind lookup",
       "@string{jr = {Journal of } # {Tests}}\n@article{a, journal = jr}\n"
       "@article{b, journal = JR # { } # xx}",
       R"([{"container-title": "Journal of Tests", "id": "a", "type": "article-journal"},
           {"container-title": "Journal of Tests xx", "id": "b", "type": "article-journal"}])"},
      {"the first field of a group wins, the later one keeps its own name",
       "@inproceedings{k, journal = {J}, booktitle = {B}, school = {S}, institution = {I}}",
       R"([{"bibtex-journal": "J", "bibtex-school": "S", "container-title": "B", "id": "k",
            "publisher": "I", "type": "paper-conference"}])"},
      {"keywords", "@misc{k, keywords = {a; b,, c}}",
       R"([{"id": "k", "keyword": ["a", "b", "c"], "type": "document"}])"},
      {"authors, editors, others and literals",
       "@book{k, author = {{Example Society} and Last, F. and others}, editor = {}}",
       R"([{"author": [{"literal": "Example Society"}, {"family": "Last", "given": "F."},
                       {"literal": "others"}], "id": "k", "type": "book"}])"},
      {"comments and preambles are passed over",
       "@comment{ @misc{no} } @preamble(\"\\newcommand{x}\") @misc{yes}",
       R"([{"id": "yes", "type": "document"}])"},
      {"non-ASCII names and words are read whole", "@misc{k, tàtle = àbc}",
       R"([{"bibtex-tàtle": "àbc", "id": "k", "type": "document"}])"},
  };
  for (const Case& c : cases) {
    // Both sides are compared as parsed JSON, so the line breaks and spacing of the expected text
    // do not matter, but the order of the items does.
    EXPECT_EQ(items(c.bib), Json::parse(c.items)) << c.name;
    // Fallbacks are silent too: month 13, the year "n.d." and the date "May 2020" lose information
    // without a problem being reported.
    EXPECT_EQ(problems(c.bib), std::vector<std::string>()) << c.name;
  }
}

TEST(Bibtex, ProblemsNameTheirLineAndReadingGoesOn) {
  struct Case {
    const char* name;
    const char* bib;
    std::vector<std::string> problems;
    // An entry whose body was opened still counts as a record when a later field fails, so those
    // rows expect 1. Rows where no body opens, or where only an @string is malformed, expect 0.
    std::size_t records;
  } cases[] = {
      {"an e-mail address in running text",
       "write to me@example.org\n",
       {"line 1: @example with no body"},
       0},
      {"an @ before an opener reads as an entry of no type",
       "\n@{k, title = x}",
       {"line 2: an @ with no entry type after it"},
       1},
      {"an @ before neither",
       "@ 1",
       {"line 1: an @ with no entry type after it", "line 1: @ with no body"},
       0},
      {"@string without a body", "@string\n\n x", {"line 3: an @string with no body"}, 0},
      {"@string without a definition",
       "@string{\n}",
       {"line 2: an @string that is not a definition"},
       0},
      {"no citation key", "\n\n@misc{, title = {T}}", {"line 3: @misc with no citation key"}, 1},
      {"a field that cannot be read keeps the fields before it",
       "@article{smith2020, title = {T},\n year 2020, note = {N}}",
       {"line 2: a field in @article{smith2020} that could not be read"},
       1},
      {"a field cut off by the end",
       "@misc{k, title = ",
       {"line 1: a field in @misc{k} that could not be read"},
       1},
      {"a missing comma",
       "@misc{k, title = {T}\n year = 2020}",
       {"line 2: a comma is missing in @misc{k}, so the fields from here on were not read"},
       1},
      {"a field given twice keeps the later value",
       "@misc{k, title = {A},\n TITLE = {B}}",
       {"line 2: the field title is given twice in @misc{k}; the later value is kept"},
       1},
  };
  for (const Case& c : cases) {
    const auto read = bibtex::from_bibtex(c.bib);
    EXPECT_EQ(problems(c.bib), c.problems) << c.name;
    EXPECT_EQ(read.records.size(), c.records) << c.name;
  }
  // The message claims that the later value is kept; this checks the value itself, across two
  // spellings of equal case.
  EXPECT_EQ(items("@misc{k, title = {A}, title = {B}}")[0]["title"], "B");
  // After the missing comma even a well-formed field is dropped, so year = 2020 gives no "issued",
  // while the title read before it stays.
  EXPECT_EQ(items("@misc{k, title = {T}\n year = 2020}")[0],
            Json::parse(R"({"id": "k", "title": "T", "type": "document"})"));
  // The id is present as an empty string rather than left out, so code reading "id" finds a string
  // even for an entry without a key.
  EXPECT_EQ(items("@misc{, title = {T}}")[0]["id"], "");
}

// Covers plain decoding. Three hyphens must be tried before two, or "1---5" would come out as an
// en dash and a hyphen. An accent on "x" has no single character and stays a combining mark, while
// an accent over empty braces gives the spacing accent. White space runs shrink to one space and
// the ends are trimmed, but the no-break space from "~" survives even at the end.
TEST(Bibtex, DecodingLatexToUnicode) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(\"{U}ber {\'e}t\'e --- Stra\ss e)", "Über été — Straße"},
      {"\\ss  x", "ß x"},
      {R"(\v{S}koda \c{c} \~n \H{o} \u{g} \.z \=a \^o \`e)", "Škoda ç ñ ő ğ ż ā ô è"},
      {R"(\'x takes the mark too)", "x\u0301 takes the mark too"},
      {R"(\o\ae \AA{}ngstr\"om \l\i)", "øæÅngström łı"},
      {R"(a\oslash \ssx b)", "ab"},  // a control word runs on over letters
      {R"(\& \% \$ \# \_ \{ \} \textbackslash{} \textasciitilde{} ~)", "& % $ # _ { } \\ ~ \u00A0"},
      {"pages 1--5, 1---5", "pages 1–5, 1—5"},
      {"  lots \t of\n\n space ", "lots of space"},
      {R"(\mkbibquote{Intention} and \enquote{a \emph{b}})", "“Intention” and “a b”"},
      {R"(\emph{x} \textsc{Small caps} \url{a_b})", "x Small caps a_b"},
      {R"(\LaTeX{} and \unknown)", "LaTeX and"},
      {R"(\"a\'{e}\'{})", "äé´"},
      {"unbalanced } braces {", "unbalanced braces"},
  };
  // The rows have no names, so the input itself is printed to identify a failure.
  for (const Case& c : cases) EXPECT_EQ(bibtex::decode(c.in), c.out) << c.in;
}

// TeX that reaches a rendered reference as TeX is a fault: accents in all
// their written forms, text commands, symbols and simple maths decode, and
// an unknown command leaves its argument behind.
TEST(Bibtex, TexLeavesNoCommandsInTheText) {
  // Each input is decoded twice: plain is what decode gives and rich what decode_rich gives. Plain
  // text uses superscript and subscript digits where it can (10², H₂O) but leaves "st" as ordinary
  // letters; rich text uses tags for all three. The small-caps span is spelled exactly as
  // without_rich_tags in text.cpp matches it, so a change to either spelling needs the other. In
  // the last row the group is never closed, yet the rich form still closes its span.
  struct Case {
    const char* in;
    const char* plain;
    const char* rich;
  } cases[] = {
      {R"(Bon{\v c}a and Bon\v ca and Bon\v{c}a)", "Bonča and Bonča and Bonča",
       "Bonča and Bonča and Bonča"},
      {R"({\v R}eh{\r u}{\v r}ek)", "Řehůřek", "Řehůřek"},
      {R"(Ca\~nas, \'{\i}ndice, \k{a}, \d{s}, na\"{\i}ve)", "Cañas, índice, ą, ṣ, naïve",
       "Cañas, índice, ą, ṣ, naïve"},
      {R"(\TeX\ and \LaTeX{} books)", "TeX and LaTeX books", "TeX and LaTeX books"},
      {R"(10\textsuperscript{2} and H\textsubscript{2}O, the 1\textsuperscript{st})",
       "10² and H₂O, the 1st", "10<sup>2</sup> and H<sub>2</sub>O, the 1<sup>st</sup>"},
      {R"(The {\sc Dna} of \textit{E. coli} in \textbf{bold})", "The Dna of E. coli in bold",
       "The <span style=\"font-variant:small-caps;\">Dna</span> of <i>E. coli</i> in "
       "<b>bold</b>"},
      {R"(\emph{Nested \textbf{marks}} {\it switch} end)", "Nested marks switch end",
       "<i>Nested <b>marks</b></i> <i>switch</i> end"},
      {R"(Fig.~3 of $\alpha$-helices at $10^{-3}$ and $x_2$)",
       "Fig.\u00A03 of α-helices at 10⁻³ and x₂",
       "Fig.\u00A03 of α-helices at 10<sup>−3</sup> and x<sub>2</sub>"},
      {R"(\url{http://a.org/b_c} and \href{http://x.org}{the site})",
       "http://a.org/b_c and the site", "http://a.org/b_c and the site"},
      {R"(\unknowncommand{kept} and \noopsort{drop}this)", "kept and this", "kept and this"},
      {R"(``quoted'' \mkbibquote{too})", "“quoted” “too”", "“quoted” “too”"},
      {R"({\sc unclosed)", "unclosed", "<span style=\"font-variant:small-caps;\">unclosed</span>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bibtex::decode(c.in), c.plain) << c.in;
    EXPECT_EQ(bibtex::decode_rich(c.in), c.rich) << c.in;
  }
  // Titles carry the rich text; names and other fields the plain text.
  EXPECT_EQ(items(R"(@article{k, title = {On \emph{E. coli}}, journal = {\textit{J}},
                   author = {M{\"u}ller, {\sc Anna}}, note = {\textit{N}}})")[0],
            Json::parse(R"({"author": [{"family": "Müller", "given": "Anna"}],
                            "container-title": "<i>J</i>", "id": "k", "note": "N",
                            "title": "On <i>E. coli</i>", "type": "article-journal"})"));
}

// An entry whose crossref names another takes the fields it lacks from it.
TEST(Bibtex, CrossrefFillsWhatTheChildLacks) {
  // The checks below use positions in this text: ch1 is 0, p1 is 1, book 2, conf 3, chain 4, mid
  // 5, loop1 6, loop2 7, self 8 and gone 9. Adding an entry in the middle shifts them. Children
  // stand before their parents here, so the fields can be filled in only once all entries are
  // known, and {Book} must find the key book despite its case.
  const Json read = items(R"(
@incollection{ch1, author = {Doe, Jane}, title = {A Chapter}, crossref = {Book}, pages = {1--9}}
@inproceedings{p1, author = {Roe, R.}, title = {A Paper}, crossref = {conf}}
@book{book, title = {The Book}, subtitle = {Its Story}, editor = {Poe, E.},
       publisher = {Pub}, year = 2001, shorttitle = {Book}}
@proceedings{conf, title = {Proceedings of X}, booktitle = {X '99}, year = 1999}
@inbook{chain, title = {Deep}, crossref = {mid}}
@book{mid, crossref = {book}, edition = 2}
@misc{loop1, crossref = {loop2}, title = {L1}}
@misc{loop2, crossref = {loop1}, note = {N2}}
@misc{self, crossref = {self}}
@misc{gone, crossref = {nowhere}, title = {G}}
)");
  // This has to stop the test on failure, because indexing a const JSON array past its end is
  // undefined.
  ASSERT_EQ(read.size(), 10u);
  // The parent's title and subtitle are joined into the child's container-title, while the child's
  // own title and pages stay. Comparing the whole item also shows what is not inherited: the
  // parent's shorttitle does not appear. The crossref keeps the spelling of the child, "Book".
  EXPECT_EQ(read[0], Json::parse(R"({
    "author": [{"family": "Doe", "given": "Jane"}], "container-title": "The Book: Its Story",
    "crossref": "Book", "editor": [{"family": "Poe", "given": "E."}], "id": "ch1",
    "issued": {"date-parts": [[2001]]}, "page": "1–9", "publisher": "Pub",
    "title": "A Chapter", "type": "chapter"})"));
  // A parent's own booktitle is what its papers are in.
  EXPECT_EQ(read[1]["container-title"], "X '99");
  EXPECT_EQ(read[1]["issued"], Json::parse(R"({"date-parts": [[1999]]})"));
  // The parent's booktitle has already become the container-title, so it must not turn up a second
  // time under its prefixed name.
  EXPECT_FALSE(read[1].contains("bibtex-booktitle"));
  // Chains pass fields on; a book's author is its chapters' container author.
  EXPECT_EQ(read[4]["container-title"], "The Book: Its Story");
  // The edition comes from mid, one step away, and the publisher from book, two steps away. Since
  // mid has no title of its own, the container-title above is also that of book.
  EXPECT_EQ(read[4]["edition"], "2");
  EXPECT_EQ(read[4]["publisher"], "Pub");
  // A cycle ends where it closes, a self-reference and a missing parent change nothing.
  EXPECT_EQ(read[6]["note"], "N2");
  // loop1 gains the note of loop2 but keeps its own title, as a parent only fills gaps.
  EXPECT_EQ(read[6]["title"], "L1");
  // An entry that names itself must not gain a container-title or any other copy of its own
  // fields; only the crossref remains.
  EXPECT_EQ(read[8], Json::parse(R"({"crossref": "self", "id": "self", "type": "document"})"));
  EXPECT_EQ(read[9], Json::parse(R"({"crossref": "nowhere", "id": "gone", "title": "G",
                                    "type": "document"})"));
}

// No entry is lost or emptied for its type, a missing key or a subtitle.
TEST(Bibtex, EveryEntryIsKept) {
  // A type name may contain an underscore and is matched without regard to case, so both spellings
  // reach webpage instead of falling back to document.
  EXPECT_EQ(items("@web_page{w, title = {Page}}\n@Electronic{e, title = {E}}"),
            Json::parse(R"([{"id": "w", "title": "Page", "type": "webpage"},
                            {"id": "e", "title": "E", "type": "webpage"}])"));
  // Here the key is missing altogether, without even the comma of "@misc{, ...}". The reader has
  // to notice that "title" is followed by "=" and treat it as the first field, not as the key.
  const auto keyless = bibtex::from_bibtex("@article{title = {No Key}, year = 2001}");
  ASSERT_EQ(keyless.records.size(), 1u);
  EXPECT_EQ(Json(keyless.records[0]), Json::parse(R"({"id": "", "issued": {"date-parts": [[2001]]},
                                                     "title": "No Key", "type": "article-journal"})"));
  ASSERT_EQ(keyless.problems.size(), 1u);
  EXPECT_EQ(keyless.problems[0].shown(), "line 1: @article with no citation key");
  // The type depends on the entry's name alone in these rows, so "{k}" without fields is enough.
  // The last row is the fallback for a name the reader does not know.
  struct Case {
    const char* type;
    const char* csl;
  } types[] = {{"online", "webpage"},
               {"thesis", "thesis"},
               {"patent", "patent"},
               {"report", "report"},
               {"dataset", "dataset"},
               {"software", "software"},
               {"collection", "book"},
               {"mvbook", "book"},
               {"inreference", "entry-encyclopedia"},
               {"periodical", "periodical"},
               {"unknown_kind", "document"}};
  for (const Case& t : types)
    EXPECT_EQ(items("@" + std::string(t.type) + "{k}")[0]["type"], t.csl) << t.type;
  // A field can override the type: the same @article without entrysubtype would be an
  // article-journal.
  EXPECT_EQ(items("@article{k, entrysubtype = {newspaper}}")[0]["type"], "article-newspaper");
  EXPECT_EQ(items("@book{k, title = {Main}, subtitle = {Sub}}")[0],
            Json::parse(R"({"id": "k", "title": "Main: Sub", "type": "book"})"));
  // A title that already ends in "?" is joined with a space, since ": " after it would give "Why?:
  // Sub".
  EXPECT_EQ(items("@book{k, title = {Why?}, subtitle = {Sub}}")[0]["title"], "Why? Sub");
  // With no title to join, the subtitle is not promoted to one but kept under the prefix, so its
  // text is not lost.
  EXPECT_EQ(items("@book{k, subtitle = {Alone}}")[0]["bibtex-subtitle"], "Alone");
}

// "and" splits only as a whole word and in any case, so "Sand Sandy" stays one name and empty
// names between two "and"s vanish. Braces around a whole name shield it from splitting at "and"
// and at commas and make it a literal; braces around a single letter do not. A particle before the
// family name stays in it ("van Last"), but one after the given name in the comma form becomes
// non-dropping-particle. "C. De" and "Charles De" differ on purpose: only the first yields a
// particle.
TEST(Bibtex, NamesSplitAtAndAndIntoParts) {
  struct Case {
    const char* raw;
    const char* names;
  } cases[] = {
      {"A and B", R"([{"family": "A"}, {"family": "B"}])"},
      {"{A and B}", R"([{"literal": "A and B"}])"},
      {"Sand Sandy and AND   Man", R"([{"family": "Sandy", "given": "Sand"}, {"family": "Man"}])"},
      {"A and and B", R"([{"family": "A"}, {"family": "B"}])"},
      {"OTHERS", R"([{"literal": "others"}])"},
      {"First van Last", R"([{"family": "van Last", "given": "First"}])"},
      {"First Middle de la Last", R"([{"family": "de la Last", "given": "First Middle"}])"},
      {"Last, First van",
       R"([{"family": "Last", "given": "First", "non-dropping-particle": "van"}])"},
      {"Beethoven, Ludwig Van",
       R"([{"family": "Beethoven", "given": "Ludwig", "non-dropping-particle": "Van"}])"},
      {"Gaulle, C. De", R"([{"family": "Gaulle", "given": "C.", "non-dropping-particle": "De"}])"},
      {"Gaulle, Charles De", R"([{"family": "Gaulle", "given": "Charles De"}])"},
      {"Last, F.", R"([{"family": "Last", "given": "F."}])"},
      {"Last,", R"([{"family": "Last", "given": ""}])"},
      {"Kn{\\\"u}th, D{\\'o}nald E.", R"([{"family": "Knüth", "given": "Dónald E."}])"},
      {"Radim {\\v R}eh{\\r u}{\\v r}ek", R"([{"family": "Řehůřek", "given": "Radim"}])"},
      {"{\\v S}tefan {\\v Z}i{\\v z}ek", R"([{"family": "Žižek", "given": "Štefan"}])"},
      {"Costa, Jr., P. T.", R"([{"family": "Costa", "given": "P. T.", "suffix": "Jr."}])"},
      {"Christina A. L.\\ Thiele", R"([{"family": "Thiele", "given": "Christina A. L."}])"},
      {"{Barnes, Noble and Co}", R"([{"literal": "Barnes, Noble and Co"}])"},
      {"{S}mith, {J}ohn", R"([{"family": "Smith", "given": "John"}])"},
      {"  ", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(bibtex::parse_names(c.raw), Json::parse(c.names)) << c.raw;
}

// Every step of the reader is linear: inputs built to make a careless reader
// quadratic or exponential finish at once, with bounded output.
TEST(Bibtex, HostileInputStaysLinearAndBounded) {
  using Clock = std::chrono::steady_clock;
  // The inputs are built at run time, so the struct owns its text instead of pointing at literals.
  struct Case {
    const char* name;
    std::string bib;
  };
  std::string doubling = "@string{a0 = {xxxxxxxxxxxxxxxx}}\n";
  // Each name is twice the one before it. From 16 bytes in a0, a59 would be 16 times 2^59, that is
  // 2^63 bytes, out of a file of a few kilobytes.
  for (int i = 1; i < 60; ++i)
    doubling += "@string{a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " # a" +
                std::to_string(i - 1) + "}\n";
  // Only this use in an entry brings the expansion into a record, where its size can be measured.
  doubling += "@misc{k, title = a59}\n";
  std::string many_problems;
  // Every line is an "@x" without a body, so this input gives problems and no records; it tests
  // the time bound, as the size bound below counts records only.
  for (int i = 0; i < 100000; ++i) many_problems += "@x\n";
  const Case cases[] = {
      {"@string doubling", doubling},
      {"a problem on every line", many_problems},
      {"deep braces", "@misc{k, title = " + std::string(1 << 20, '{')},
      {"deep decode nesting", "@misc{k, title = {" +
                                  [] {
                                    // Only two braces are closed at the end, so a decoder that
                                    // recursed for each level would go 100000 calls deep and could
                                    // exhaust the stack.
                                    std::string s;
                                    for (int i = 0; i < 100000; ++i) s += "\\mkbibquote{";
                                    return s;
                                  }() +
                                  "}}"},
      {"an unclosed quote", "@misc{k, title = \"" + std::string(1 << 20, 'a')},
      {"many @ in one value", "@misc{k, title = {" + std::string(1 << 20, '@') + "}}"},
      {"names with many ands", "@misc{k, author = {" +
                                   [] {
                                     std::string s;
                                     // Each "a and " of 6 bytes becomes {"family":"a"} and a
                                     // comma, 15 bytes, so the output here is about 2.5 times the
                                     // input, within the factor of 6 below.
                                     for (int i = 0; i < 100000; ++i) s += "a and ";
                                     return s;
                                   }() +
                                   "}}"},
  };
  for (const Case& c : cases) {
    const auto start = Clock::now();
    const auto read = bibtex::from_bibtex(c.bib);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // The limit is wide enough for a slow machine, yet quadratic work on 1 MiB, about 10^12 steps,
    // would far exceed it. The steady clock keeps changes of the system time out of the
    // measurement.
    EXPECT_LT(took.count(), 2000) << c.name;
    std::size_t out = 0;
    for (const Object& o : read.records) out += Json(o).dump().size();
    // The bound grows with the input; the added 1000 leaves room for keys and punctuation when the
    // input is small.
    EXPECT_LE(out, 6 * c.bib.size() + 1000) << c.name;
  }
  const auto read = bibtex::from_bibtex(doubling);
  ASSERT_EQ(read.records.size(), 1u);
  // This bound is tighter than the one in the loop: it holds the expanded value to the fourfold
  // limit that the message names.
  EXPECT_LE(read.records[0].at("title").get<std::string>().size(), 4 * doubling.size());
  // Calling front on an empty vector is undefined, so the test must stop here if nothing was
  // reported.
  ASSERT_FALSE(read.problems.empty());
  EXPECT_TRUE(read.problems.front().what.starts_with(
      "@string names that expand past four times the file's size, cut there"));
}

TEST(Bibtex, ACutRepeatedAMillionTimesIsSaidOnceWithItsCount) {
  // The budget runs out at the first use; each use after it is cut again.
  std::string bib = "@string{a = {" + std::string(4000, 'a') + "}}\n@misc{k";
  // 1000 fields with 100 uses each ask for 100000 copies of 4000 bytes, 400 MB from a file of
  // about 410 KB, far past four times its size.
  for (int f = 0; f < 1000; ++f) {
    // The field names differ, so no "given twice" problem is added and the single problem expected
    // below is the cut.
    bib += ", f" + std::to_string(f) + " = a";
    for (int i = 0; i < 99; ++i) bib += " # a";
  }
  bib += "}";
  const auto read = bibtex::from_bibtex(bib);
  ASSERT_EQ(read.problems.size(), 1u);
  const std::string& what = read.problems[0].what;
  EXPECT_TRUE(
      what.starts_with("@string names that expand past four times the file's size, cut "
                       "there (and "))
      << what;
  // Only the text around the number is checked; the count itself is left open.
  EXPECT_TRUE(what.ends_with(" more times after it)")) << what;
}

TEST(Bibtex, OneValueIsCutAtOneMebibyte) {
  std::string bib =
      "@string{big = {" + std::string(700 * 1024, 'b') + "}}\n@misc{k, note = big # big}";
  // Two copies of 700 KiB make 1,433,600 bytes, over the 1,048,576 allowed for one value. The file
  // is itself over 700 KiB, so the total stays below four times its size and the limit per value
  // is the one that applies.
  const auto read = bibtex::from_bibtex(bib);
  ASSERT_EQ(read.records.size(), 1u);
  // The value holds only one-byte characters, so the cut can fall exactly on the limit.
  EXPECT_EQ(read.records[0].at("note").get<std::string>().size(), std::size_t{1} << 20);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].shown(),
            "line 2: a value that grows past 1 MiB through @string names, cut there");
  // A cut never splits a character.
  std::string wide = "@string{w = {" + std::string(1, 'x');
  for (int i = 0; i < 400 * 1024; ++i) wide += "é";
  wide += "}}\n@misc{k, note = w # w}";
  const auto cut = bibtex::from_bibtex(wide);
  ASSERT_EQ(cut.records.size(), 1u);
  // By default dump throws on ill-formed UTF-8, which is how half a character in the note would
  // show itself.
  EXPECT_NO_THROW(Json(cut.records[0]).dump());
}

TEST(Bibtex, IllFormedUtf8IsReadAsReplacementCharacters) {
  // The byte 0xFF occurs nowhere in UTF-8. The space after it also ends the hex escape, which
  // would otherwise take in the "b".
  const auto read = bibtex::from_bibtex("@misc{k, title = {a\xFF b}}");
  ASSERT_EQ(read.records.size(), 1u);
  // One bad byte gives one U+FFFD, the bytes EF BF BD, and the text after it is kept.
  EXPECT_EQ(read.records[0].at("title"), "a\xEF\xBF\xBD b");
}

}  // namespace

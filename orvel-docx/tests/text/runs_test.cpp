/*
 * Checks how a run's formatting is resolved and how runs are then handled as a list. Small XML
 * fragments pass through rpr() into Props, and in() adds styles, the link flag and the dominant
 * style. run_in then resolves them against sheet() and kBody into a model run in which an empty
 * string or zero stands for the body's own value. The language tests also open an import scope,
 * because the document's languages come from there and not from the sheet passed in. The later
 * tests build runs by hand for merging, splitting and text queries.
 */
#include "docx_text/runs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "docx_package/stores.h"
#include "orvel_xml/reader.h"
#include "word_package.h"

namespace {

using namespace orvel_docx::docx_import;
using ModelRun = orvel_docx::docx_model::Run;
using orvel_docx::docx_styles::Props;
using orvel_docx::docx_styles::Styles;

// The properties of one w:rPr text.
Props rpr(std::string_view children) {
  // The wrapper gives the fragment a single root, which the depth test below leaves out, so Props
  // is fed the elements beneath it.
  const std::string text = "<w:rPr>" + std::string(children) + "</w:rPr>";
  orvel_xml::Options options;
  // The fragments use the w: prefix without declaring it, so they are read with namespace handling
  // off.
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  Props out;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // Malformed text ends the loop just as the end of input does, so Props then holds whatever was
    // read up to that point.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (e.is_element() && e.depth > 0) out.read(e);
  }
  return out;
}

// A style sheet with a Normal default paragraph style, a Hyperlink
// character style (blue, underlined), a "Fancy" paragraph style that maps
// to Body with its own font, and a Heading1.
const Styles& sheet() {
  // Parsed once, on the first call, and shared by the tests through a reference. The defaults have
  // to agree with kBody: size 22 is in half-points, so 11 pt, and minorHAnsi resolves through the
  // theme to Calibri. If either changes alone, runs with no formatting of their own start to
  // report a size or font.
  static const Styles styles = Styles::read(
      "<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/>"
      "<w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/>"
      "</w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Fancy\"><w:name w:val=\"Fancy\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:rPr><w:rFonts w:ascii=\"Georgia\"/><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
      "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"WideCs\"><w:name w:val=\"Wide\"/>"
      "<w:rPr><w:szCs w:val=\"36\"/></w:rPr></w:style>"
      "</w:styles>",
      "<a:theme><a:fontScheme><a:majorFont><a:latin typeface=\"Calibri Light\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme></a:theme>");
  return styles;
}

// The look that runs are compared with. It repeats the defaults of sheet(), Calibri at 11 pt, so
// an unformatted run comes out with no font and no size.
const BodyLook kBody{"Calibri", 11, "", ""};

// An empty para_style stands for the default paragraph style, and a null char_style for a run that
// names no character style. With dominant left out, no paragraph style is taken as the one the
// body look already covers.
ModelRun in(std::string_view direct, std::string_view para_style = "",
            const char* char_style = nullptr, bool link = false,
            std::optional<std::string_view> dominant = std::nullopt) {
  RunState state{rpr(direct), char_style ? std::optional<std::string>(char_style) : std::nullopt};
  return run_in(sheet(), para_style, state, link, kBody, dominant);
}

TEST(RunIn, KeepsOnlyTheLookThatDiffersFromTheBody) {
  // Black and auto both count as the ordinary text colour and give an empty string. Another colour
  // is kept, with its hex digits in upper case.
  EXPECT_EQ(in("<w:color w:val=\"000000\"/>").color, "");
  EXPECT_EQ(in("<w:color w:val=\"auto\"/>").color, "");
  EXPECT_EQ(in("<w:color w:val=\"ff8000\"/>").color, "FF8000");
  // Sizes are in half-points: 22 is 11 pt, the body's size, and is reported as 0, while 23 gives
  // 11.5, which a float holds exactly.
  EXPECT_EQ(in("<w:sz w:val=\"22\"/>").size_pt, 0);
  EXPECT_EQ(in("<w:sz w:val=\"23\"/>").size_pt, 11.5f);
  // Font names are compared without regard to case, so "calibri" is the body font. Theme
  // references are resolved first: majorHAnsi becomes Calibri Light and is kept, minorHAnsi
  // becomes Calibri and is dropped.
  EXPECT_EQ(in("<w:rFonts w:ascii=\"calibri\"/>").font, "");
  EXPECT_EQ(in("<w:rFonts w:asciiTheme=\"majorHAnsi\"/>").font, "Calibri Light");
  EXPECT_EQ(in("<w:rFonts w:asciiTheme=\"minorHAnsi\"/>").font, "");
  // The two capital settings exclude each other in the result, and full capitals win when a run
  // asks for both.
  const ModelRun both = in("<w:caps/><w:smallCaps/>");
  EXPECT_TRUE(both.caps);
  EXPECT_FALSE(both.small_caps);
  EXPECT_TRUE(in("<w:smallCaps/>").small_caps);
  EXPECT_TRUE(in("<w:vertAlign w:val=\"superscript\"/>").sup);
  // Values of w:vertAlign are matched by exact case, so a capital S gives neither superscript nor
  // subscript.
  const ModelRun upper = in("<w:vertAlign w:val=\"Superscript\"/>");
  EXPECT_FALSE(upper.sup || upper.sub);
  EXPECT_TRUE(in("<w:vertAlign w:val=\"subscript\"/>").sub);
  EXPECT_TRUE(in("<w:vanish/>").hidden);
  // Text and the non-look fields are left for the caller.
  EXPECT_EQ(in("<w:b/>").text, "");
  EXPECT_FALSE(in("<w:b/>").mono);
}

TEST(RunIn, SetsRightToLeftTextAtItsComplexScriptSize) {
  // w:rtl decides which size counts: with it 28 half-points give 14 pt, without it 20 give 10 pt.
  EXPECT_EQ(in("<w:sz w:val=\"20\"/><w:szCs w:val=\"28\"/><w:rtl/>").size_pt, 14.0f);
  EXPECT_EQ(in("<w:sz w:val=\"20\"/><w:szCs w:val=\"28\"/>").size_pt, 10.0f);
  // A right-to-left run with no complex-script size anywhere in its chain falls back to its Latin
  // size, 20 half-points or 10 pt.
  EXPECT_EQ(in("<w:sz w:val=\"20\"/><w:rtl/>").size_pt, 10.0f);
  // The complex-script size is held against the body size as well: 22 half-points are 11 pt, so
  // nothing is reported.
  EXPECT_EQ(in("<w:szCs w:val=\"22\"/><w:rtl/>").size_pt, 0);
}

// The writer gives complex-script text the Latin size unless the run keeps
// its own: one set by a style was written as the Latin size.
TEST(RunIn, KeepsAComplexScriptSizeApartFromTheLatinOneFromTheWholeChain) {
  // The kept entry holds the property name and its raw half-point value, not points. Equal sizes
  // leave nothing to keep, as the next check shows.
  EXPECT_EQ(in("<w:sz w:val=\"20\"/><w:szCs w:val=\"28\"/>").kept, "szCs=28");
  EXPECT_EQ(in("<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/>").kept, "");
  EXPECT_EQ(in("<w:szCs w:val=\"22\"/>").kept, "") << "the body's own size";
  // The run has no direct formatting here. The style's 36 is held against the Latin 22 inherited
  // from the defaults, and the difference is recorded.
  EXPECT_EQ(in("", "", "WideCs").kept, "szCs=36") << "from a character style";
  // The direct Latin size of 36 now equals the 36 from the style, so the size entry goes. The
  // complex-script bold remains because the run has no Latin bold to match it.
  EXPECT_EQ(in("<w:bCs/><w:sz w:val=\"36\"/>", "", "WideCs").kept, "bCs");
  // Right-to-left text is set at its complex-script size itself and keeps
  // its Latin size where that differs.
  EXPECT_EQ(in("<w:sz w:val=\"20\"/><w:szCs w:val=\"28\"/><w:rtl/>").kept, "sz=20");
  EXPECT_EQ(in("<w:szCs w:val=\"28\"/><w:rtl/>").kept, "sz=22") << "the body's own size";
  EXPECT_EQ(in("<w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/><w:rtl/>").kept, "");
}

// A link's text looks as Word draws it: its character style's colour and
// underline, or none where neither the style nor the run sets them.
TEST(RunIn, DrawsALinkInItsOwnStyleAndRunLook) {
  // The style's colour and underline must come through whether or not the run sits in a link, so
  // the link flag may not strip them.
  for (const bool in_link : {true, false}) {
    const ModelRun styled = in("", "", "Hyperlink", in_link);
    EXPECT_EQ(styled.color, "0563C1") << in_link;
    EXPECT_TRUE(styled.u) << in_link;
  }
  // Being in a link does not bring in the Hyperlink style by itself, although the sheet defines
  // one. The run has to name it.
  const ModelRun plain = in("", "", nullptr, true);
  EXPECT_EQ(plain.color, "");
  EXPECT_FALSE(plain.u);
  // Direct formatting inside a link wins over its style.
  const ModelRun direct =
      in("<w:color w:val=\"FF0000\"/><w:u w:val=\"none\"/>", "", "Hyperlink", true);
  EXPECT_EQ(direct.color, "FF0000");
  // An underline of "none" is a setting of its own and not an absent one, so it cancels the single
  // underline from the style.
  EXPECT_FALSE(direct.u);
}

TEST(RunIn, CarriesTheLookOfABodyStyleThatIsNotTheDominantOne) {
  // Fancy's font and bold differ from the body and must be put on the run. Once Fancy is the
  // dominant style its look stands for the body's, so the same run reports neither.
  EXPECT_EQ(in("", "Fancy").font, "Georgia");
  EXPECT_TRUE(in("", "Fancy").b);
  EXPECT_EQ(in("", "Fancy", nullptr, false, "Fancy").font, "");
  EXPECT_FALSE(in("", "Fancy", nullptr, false, "Fancy").b);
  // The default paragraph style stands for an empty id.
  EXPECT_EQ(in("", "", nullptr, false, "Normal").font, "");
  // A heading's look reaches the editor through its style.
  EXPECT_EQ(in("", "Heading1").size_pt, 0);
}

TEST(RunIn, NamesALanguageOnlyWhereItDiffersFromTheDocuments) {
  // Outside an import DOC_LANG is empty, which stands for en-US.
  EXPECT_EQ(in("<w:lang w:val=\"en-US\"/>").lang, "");
  // A language other than the document's is passed on as it was written.
  EXPECT_EQ(in("<w:lang w:val=\"en-GB\"/>").lang, "en-GB");

  // This package's defaults make German the document language. The sheet used by in() names no
  // language, so the changed results below come from the scope alone.
  const auto package = word_package::open(
      {{"word/document.xml", word_package::document()},
       {"word/styles.xml",
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"de-DE\"/></w:rPr></w:rPrDefault>"
        "</w:docDefaults></w:styles>"}});
  // The scope object has to stay alive for the checks that follow, since doc_lang() answers from
  // the import that is open.
  auto scope = ImportScope::begin(package);
  ASSERT_TRUE(scope);
  ASSERT_EQ(doc_lang(), "de-DE");
  // Language tags are compared without regard to case, so DE-de is the document's de-DE and is
  // left out.
  EXPECT_EQ(in("<w:lang w:val=\"DE-de\"/>").lang, "");
  EXPECT_EQ(in("<w:lang w:val=\"en-GB\"/>").lang, "en-GB");
  // en-US was left out before the import and is named now, because the comparison follows the open
  // document and not a fixed language.
  EXPECT_EQ(in("<w:lang w:val=\"en-US\"/>").lang, "en-US");
}

TEST(RunIn, NamesAScriptLanguageOnlyWhereItDiffersFromTheDocuments) {
  // One string feeds both the package and the Styles object below, so the document languages and
  // the style chain come from the same text. Normal deliberately changes the bidi language from
  // ar-SA to fa-IR.
  const std::string styles =
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"en-GB\" w:eastAsia=\"zh-CN\" "
      "w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/><w:rPr><w:lang w:bidi=\"fa-IR\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Kana\"><w:name w:val=\"Kana\"/>"
      "<w:rPr><w:lang w:eastAsia=\"ja-JP\"/></w:rPr></w:style></w:styles>";
  const auto package = word_package::open(
      {{"word/document.xml", word_package::document()}, {"word/styles.xml", styles}});
  auto scope = ImportScope::begin(package);
  ASSERT_TRUE(scope);
  ASSERT_EQ(doc_lang_east_asia(), "zh-CN");
  // The document's language is the one in the defaults, ar-SA, and not the fa-IR of the default
  // paragraph style. That gap is why the first cases below expect fa-IR.
  ASSERT_EQ(doc_lang_bidi(), "ar-SA");
  // Inside this test the name hides the function sheet(), and the lambda below captures this local
  // object. in() cannot be used here because it resolves against the shared sheet.
  const Styles sheet = Styles::read(styles, std::nullopt);
  const auto run = [&](std::string_view direct, const char* char_style,
                       std::optional<std::string_view> dominant) {
    RunState state{rpr(direct), char_style ? std::optional<std::string>(char_style) : std::nullopt};
    return run_in(sheet, "", state, false, kBody, dominant);
  };
  struct Case {
    const char* name;
    ModelRun got;
    std::string east_asia, bidi;
  };
  // Script languages come from the nearest level that sets them: direct, then character style,
  // then paragraph style. In the fourth case ZH-cn replaces Kana's ja-JP and AR-sa replaces
  // Normal's fa-IR; both equal the document's languages apart from case, so both come out empty.
  // Unlike a font, the paragraph style's language is still reported when that style is the
  // dominant one.
  const Case cases[] = {
      {"the paragraph style's complex-script language", run("", nullptr, std::nullopt), "",
       "fa-IR"},
      {"also in the style that stands for the body", run("", nullptr, "Normal"), "", "fa-IR"},
      {"the character style's East Asian language", run("", "Kana", "Normal"), "ja-JP", "fa-IR"},
      {"the defaults again, in another case",
       run("<w:lang w:eastAsia=\"ZH-cn\" w:bidi=\"AR-sa\"/>", "Kana", "Normal"), "", ""},
      {"a direct language over the styles'",
       run("<w:lang w:eastAsia=\"ko-KR\" w:bidi=\"he-IL\"/>", nullptr, "Normal"), "ko-KR", "he-IL"},
  };
  for (const Case& c : cases) {
    // The Latin language is en-GB from the defaults in each case, the same as the document's, so
    // it stays empty while the other two vary.
    EXPECT_EQ(c.got.lang, "") << c.name;
    EXPECT_EQ(c.got.lang_east_asia, c.east_asia) << c.name;
    EXPECT_EQ(c.got.lang_bidi, c.bidi) << c.name;
  }
  // Runs of other script languages are not merged into one.
  ModelRun a = run("", nullptr, "Normal"), b = run("", "Kana", "Normal");
  a.text = "a";
  b.text = "b";
  std::vector<ModelRun> runs{a};
  push_run(runs, b);
  EXPECT_EQ(runs.size(), 2u);
}

// The other fields keep their defaults, so two runs made here have the same look and would merge.
ModelRun text(std::string t) {
  ModelRun r;
  r.text = std::move(t);
  return r;
}

TEST(PushRun, MergesNeighboursOfOneLookOnly) {
  // The edit for the later run is declared before the edit for the earlier one, so the first
  // lambda in each case changes the run being pushed and the second the run already in the list.
  struct Case {
    const char* name;
    void (*second)(ModelRun&);
    void (*first)(ModelRun&);
    bool merged;
  };
  // The rule is not symmetric. A break or note reference on the earlier run blocks merging, since
  // text joined to it would land on the wrong side, and so do content control properties on the
  // later run. A field code on the earlier run does not. NaN is unequal even to itself, so two
  // such sizes do not match.
  const Case cases[] = {
      {"bold and bold", [](ModelRun& r) { r.b = true; }, [](ModelRun& r) { r.b = true; }, true},
      {"bold and italic", [](ModelRun& r) { r.i = true; }, [](ModelRun& r) { r.b = true; }, false},
      {"different comment ranges", [](ModelRun& r) { r.comments = {"wc2"}; },
       [](ModelRun& r) { r.comments = {"wc1"}; }, false},
      {"after a line break", [](ModelRun&) {}, [](ModelRun& r) { r.br = true; }, false},
      {"after a note reference", [](ModelRun&) {}, [](ModelRun& r) { r.note_id = "1"; }, false},
      {"a content control's first run", [](ModelRun& r) { r.sdt_pr = "<w:sdtPr/>"; },
       [](ModelRun&) {}, false},
      {"a field's first run may absorb what follows", [](ModelRun&) {},
       [](ModelRun& r) { r.fld_code = "PAGE"; }, true},
      {"different sizes", [](ModelRun& r) { r.size_pt = 12; }, [](ModelRun&) {}, false},
      {"a size that is not a number never equals", [](ModelRun& r) { r.size_pt = NAN; },
       [](ModelRun& r) { r.size_pt = NAN; }, false},
      {"different changes", [](ModelRun& r) { r.change = "wt1"; }, [](ModelRun&) {}, false},
      {"an equation", [](ModelRun& r) { r.math = "x"; }, [](ModelRun&) {}, false},
  };
  for (const Case& c : cases) {
    std::vector<ModelRun> runs{text("ab")};
    c.first(runs[0]);
    ModelRun next = text("cd");
    c.second(next);
    push_run(runs, next);
    EXPECT_EQ(runs.size(), c.merged ? 1u : 2u) << c.name;
    if (c.merged) {
      // Merging appends to the earlier run, so the text stays in reading order.
      EXPECT_EQ(runs[0].text, "abcd") << c.name;
    }
  }
}

TEST(SplitRunAt, CutsOnlyPlainRunsOnCharacterBoundaries) {
  std::vector<ModelRun> runs{text("abcdefghijk")};
  runs[0].b = true;
  // The offset counts from the start of the whole list. Both halves keep the formatting, which the
  // bold check below confirms.
  split_run_at(runs, 8);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "abcdefgh");
  EXPECT_EQ(runs[1].text, "ijk");
  EXPECT_TRUE(runs[1].b);
  // Nothing is left to cut at the start, at the existing boundary 8, at the end 11 or past the
  // end, so the list keeps two runs and no empty run appears.
  for (std::size_t offset : {0u, 8u, 11u, 40u}) {
    split_run_at(runs, offset);
    EXPECT_EQ(runs.size(), 2u) << offset;
  }
  // Offsets are bytes: "caf" takes 0 to 2 and the accented letter 3 and 4. Offset 4 would cut that
  // letter in two and is refused, while 5 falls just before the "s".
  std::vector<ModelRun> accented{text("caf\xC3\xA9s")};
  split_run_at(accented, 4);  // inside é
  EXPECT_EQ(accented.size(), 1u);
  split_run_at(accented, 5);
  EXPECT_EQ(accented.size(), 2u);
  std::vector<ModelRun> field{text("12345")};
  // A run that belongs to a field stays whole, even though offset 2 is a proper character boundary
  // in its text.
  field[0].fld = "fld1";
  split_run_at(field, 2);
  EXPECT_EQ(field.size(), 1u);
}

TEST(RunQueries, TellContentTextAndShownText) {
  ModelRun blank_run = text(" \u00A0\t");
  ModelRun note;
  note.note_id = "3";
  ModelRun picture;
  picture.picture.emplace();
  ModelRun deleted = text("gone");
  deleted.change = "wt7";
  // A note reference carries no text, and space, no-break space and tab are all blank.
  EXPECT_FALSE(runs_have_text({blank_run, note}));
  // Text is blank when every character is White_Space, wherever the other
  // one stands.
  for (const auto& [t, has] : std::vector<std::pair<std::string, bool>>{
           {"", false},
           {"\u3000\u2028 \r\n", false},
           {"\u00A0x", true},
           {"x\u00A0", true},
           {" \u200B ", true},  // a zero-width space is not White_Space
           {"\xC2", true}}) {   // a cut sequence is a character, not space
    EXPECT_EQ(runs_have_text({text(t)}), has) << t;
  }
  // The three queries differ in what they count: a note reference is content though it has no
  // text, a picture is not content, and only the last query counts the picture.
  EXPECT_TRUE(runs_have_content({blank_run, note}));
  EXPECT_FALSE(runs_have_content({blank_run, picture}));
  EXPECT_TRUE(runs_have_any({blank_run, picture}));
  std::vector<ModelRun> runs{text("kept "), deleted, picture, text("text")};
  // The set names the changes whose runs are hidden, so "gone" drops out. With an empty set it is
  // shown, and the picture adds no text in either call.
  EXPECT_EQ(runs_text_shown(runs, {"wt7"}), "kept text");
  EXPECT_EQ(runs_text_shown(runs, {}), "kept gonetext");
  drop_picture_runs(runs);
  EXPECT_EQ(runs.size(), 3u);

  orvel_docx::docx_model::Block table;
  table.kind = "table";
  // One row with two empty cells, which the next lines fill in.
  table.rows = {{{}, {}}};
  table.rows[0][0].runs = {text("a")};
  table.rows[0][1].runs = {text("b"), deleted};
  // Cell texts are joined by one space. block_text hides no change, so the deleted run is part of
  // its result.
  EXPECT_EQ(block_text_shown(table, {"wt7"}), "a b");
  EXPECT_EQ(block_text(table), "a bgone");
  orvel_docx::docx_model::Block list;
  list.kind = "list";
  list.items.resize(2);
  list.items[0].runs = {text("one")};
  list.items[1].runs = {text("two")};
  orvel_docx::docx_model::Block empty;
  empty.kind = "p";
  empty.runs = {deleted};
  EXPECT_EQ(block_text(list), "one two");
  // The last block holds nothing but a hidden run and is not counted, which leaves the table and
  // the list.
  EXPECT_EQ(count_shown_blocks({table, list, empty}, {"wt7"}), 2u);
  std::vector<std::string> texts;
  // Here the hidden block still gets an entry, an empty string, so the texts stay in step with the
  // blocks passed in.
  shown_texts({list, empty}, {"wt7"}, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"one two", ""}));
}

}  // namespace

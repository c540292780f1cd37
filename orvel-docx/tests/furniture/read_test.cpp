// The header and footer part reader: what each piece of a w:hdr becomes,
// shown as a compact line per block so a table of cases reads like the part.
#include "docx_furniture/read.h"

#include <gtest/gtest.h>

#include <map>

#include "docx_preview/preview.h"
#include "orvel_base/base64.h"
#include "pictures.h"

namespace {

using orvel_docx::docx_furniture::field_of;
using orvel_docx::docx_furniture::Inputs;
using orvel_docx::docx_furniture::PictureLoader;
using orvel_docx::docx_furniture::ShapeKeeper;
using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Run;
namespace docx_furniture = orvel_docx::docx_furniture;

// No prefix is declared here, so these tests also need a reader that takes names such as w:p as
// they are written.
std::string hdr(std::string_view body) { return "<w:hdr>" + std::string(body) + "</w:hdr>"; }

std::string para(std::string_view runs) { return "<w:p>" + std::string(runs) + "</w:p>"; }

// xml:space keeps the outer spaces, on which cases such as "Page " depend. The text goes in as
// markup and is not escaped.
std::string run(std::string_view text) {
  return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}

// A run as text: its text ("→" for a lone tab), "{kind}" for a field, "⏎"
// for a line break, with "@link" when it carries one.
std::string show(const Run& r) {
  // The pieces come in a fixed order, break, field, text and then link, so a linked page number
  // would read "{page}@target".
  std::string out;
  if (r.br) out += "⏎";
  if (!r.field.empty()) out += "{" + r.field + "}";
  // Only a text that is exactly one tab turns into an arrow; a tab among other characters is
  // printed as itself.
  out += r.text == "\t" ? "→" : r.text;
  if (!r.link.empty()) out += "@" + r.link;
  return out;
}

// One block a line: "p[run|run]" or "image(mime)", "shape(id)".
std::string show(const std::vector<Block>& blocks) {
  std::string out;
  for (const Block& b : blocks) {
    if (!out.empty()) out += "\n";
    if (b.kind == "p") {
      out += "p[";
      for (std::size_t i = 0; i < b.runs.size(); ++i) out += (i ? "|" : "") + show(b.runs[i]);
      out += "]";
    } else if (b.kind == "table") {
      // "table[cell;cell/next row]", a cell's paragraphs apart by "⏎".
      out += "table[";
      for (std::size_t r = 0; r < b.rows.size(); ++r) {
        if (r) out += "/";
        for (std::size_t c = 0; c < b.rows[r].size(); ++c) {
          const auto& cell = b.rows[r][c];
          if (c) out += ";";
          // A cell's content can stand in its own runs or in its blocks. Both are printed, so a
          // case gives the expected text without saying which of the two the reader chose.
          for (std::size_t i = 0; i < cell.runs.size(); ++i)
            out += (i ? "|" : "") + show(cell.runs[i]);
          for (std::size_t k = 0; k < cell.blocks.size(); ++k) {
            if (k) out += "⏎";
            for (std::size_t i = 0; i < cell.blocks[k].runs.size(); ++i)
              out += (i ? "|" : "") + show(cell.blocks[k].runs[i]);
          }
        }
      }
      out += "]";
    } else if (b.kind == "image") {
      out += "image(" + b.mime + ")";
    } else {
      // Any other kind ends up here, and one without a shape prints empty brackets instead of
      // reading through an empty optional.
      out += b.kind + "(" + (b.shape ? b.shape->id : "") + ")";
    }
  }
  return out;
}

// Holds what the reader needs besides the markup. Tests set the members directly and may read many
// parts with one Reader; the relationships, styles and pictures stay as set between reads.
struct Reader {
  orvel_docx::docx_import::RelationshipMap rels;
  orvel_docx::docx_styles::Styles styles =
      orvel_docx::docx_styles::Styles::read(std::nullopt, std::nullopt);
  // Relationship id to MIME type and base64 data, the pair that the loader hands over.
  std::map<std::string, std::pair<std::string, std::string>> pictures;
  std::vector<std::string> offered;  // drawings the keeper saw
  // Refuses each drawing by default, so its picture is read as an ordinary image block unless a
  // test puts another function here.
  std::function<std::optional<Block>(std::string_view)> keep = [](std::string_view) {
    return std::optional<Block>();
  };

  std::vector<Block> read(const std::string& xml) {
    // Done before each read, so that cases sharing a Reader do not build on the previews of the
    // case before.
    orvel_docx::docx_preview::reset_document_previews();
    const PictureLoader loader = [this](std::string_view id) {
      // The view is copied into a string because this map's find takes its key type. An unknown id
      // gives nullopt, which stands for a picture that cannot be loaded.
      const auto found = pictures.find(std::string(id));
      return found == pictures.end() ? std::nullopt : std::optional(found->second);
    };
    const ShapeKeeper keeper = [this](std::string_view drawing) {
      // Recorded before the decision, so refused drawings are listed as well. The list grows over
      // several reads until a test clears it.
      offered.emplace_back(drawing);
      return keep(drawing);
    };
    // The loader and keeper are locals that capture this Reader, so they serve only for the length
    // of this call; the blocks come back by value.
    return docx_furniture::read(Inputs{xml, rels, styles, loader, keeper});
  }
};

// A blip picture in a run, with an optional extent and extra markup after
// the blip (crops and turns).
std::string blip(std::string_view id, std::string_view extent = "", std::string_view after = "") {
  // The extent is placed before wp:docPr and the extra markup after pic:blipFill, so a crop or
  // turn in it is met when the blip has already been read.
  return "<w:r><w:drawing><wp:inline>" + std::string(extent) +
         "<wp:docPr id=\"1\" name=\"P\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
         "<a:blip r:embed=\"" +
         std::string(id) + "\"/></pic:blipFill>" + std::string(after) +
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Already base64, the form in which the loader gives pictures and blocks carry them. Only the
// signature is that of a PNG; the rest is no image, so no test may expect a size read from the
// data.
const std::string kPng = orvel_base::base64::encode("\x89PNG\r\n\x1a\nnot really");

// One part and the text that show() has to give for its blocks, lines apart by a newline; an empty
// string means no block at all.
struct Case {
  const char* name;
  std::string xml;
  const char* blocks;
};

TEST(FurnitureRead, TurnsEachPieceOfAPartIntoBlocks) {
  // Begins a complex field and leaves it open. Each case adds the separate mark, a result and the
  // end as it needs, which allows fields with and without a shown result.
  const std::string numpages_begin =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText> NUMPAGES </w:instrText></w:r>";
  const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const std::string separate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  // A whole PAGE field without a separate mark, so its run can only come when the field ends.
  const std::string page_field =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>" +
      end;
  // The result of a known field is replaced by the field, while that of an unknown kind such as
  // FILENAME stays as text. Character F061 of the Symbol font is its letter a, hence the alpha.
  // Empty cells keep their place, so three cells with an empty middle one give "A;;B", but a table
  // with nothing in any cell vanishes. In the last two cases the reader gives back the paragraphs
  // finished before the fault and drops the one it was in.
  const std::vector<Case> cases = {
      {"a simple PAGE field replaces its shown number",
       para(run("Page ") +
            "<w:fldSimple w:instr=\" PAGE  \\* Arabic \"><w:r><w:t>3</w:t></w:r></w:fldSimple>"),
       "p[Page |{page}]"},
      {"a self-closing simple field is the same field",
       para(run("of ") + "<w:fldSimple w:instr=\"NUMPAGES\"/>"), "p[of |{pages}]"},
      {"a simple field of an unknown kind keeps its result",
       para("<w:fldSimple w:instr=\"FILENAME\"><w:r><w:t>a.docx</w:t></w:r></w:fldSimple>"),
       "p[a.docx]"},
      {"a complex field's shown result is dropped after separate",
       para(numpages_begin + separate + run("9") + end), "p[{pages}]"},
      {"a complex field without separate gives its run at the end", para(numpages_begin + end),
       "p[{pages}]"},
      {"two PAGE fields without separate give one run", para(page_field + run(" ") + page_field),
       "p[{page}| ]"},
      {"a FILENAME field keeps its shown result as text",
       para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>FILENAME \\p"
            "</w:instrText></w:r>" +
            separate + run("report.docx") + end),
       "p[report.docx]"},
      {"tabs, symbols and hyphens of a dropped result go, line breaks stay",
       para(numpages_begin + separate +
            "<w:r><w:tab/><w:sym w:font=\"Symbol\" w:char=\"F061\"/><w:noBreakHyphen/><w:br/>"
            "</w:r>" +
            end),
       "p[{pages}|⏎]"},
      {"a paragraph of spaces or of a line break makes no block",
       para(run("   ")) + para("<w:r><w:br/></w:r>"), ""},
      {"tabs, symbols, hyphens and references are text",
       para("<w:r><w:t>a</w:t><w:tab/><w:sym w:font=\"Symbol\" w:char=\"F061\"/>"
            "<w:noBreakHyphen/><w:t>&amp;&#x42;</w:t></w:r>"),
       "p[a\tα‑&B]"},
      {"a line break inside a paragraph is a run of its own",
       para(run("one") + "<w:r><w:br/></w:r>" + run("two")), "p[one|⏎|two]"},
      {"a table is a table of its cells",
       "<w:tbl><w:tr><w:tc>" + para(run("A")) + "</w:tc><w:tc><w:p/></w:tc><w:tc>" +
           para(run("B")) + "</w:tc></w:tr></w:tbl>",
       "table[A;;B]"},
      {"a cell keeps each of its paragraphs",
       "<w:tbl><w:tr><w:tc>" + para(run("x")) + para(run("y")) + "</w:tc></w:tr></w:tbl>",
       "table[x⏎y]"},
      {"a nested table pours its text into the outer cell",
       "<w:tbl><w:tr><w:tc>" + para(run("out")) + "<w:tbl><w:tr><w:tc>" + para(run("in")) +
           "</w:tc></w:tr></w:tbl></w:tc></w:tr><w:tr><w:tc>" + para(run("next")) +
           "</w:tc></w:tr></w:tbl>",
       "table[out⏎in/next]"},
      {"a table of empty cells makes no block",
       "<w:tbl><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>", ""},
      {"text boxes, fallbacks and old properties never reach the blocks",
       para("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:t>choice</w:t>"
            "</mc:Choice><mc:Fallback><w:t>fallback</w:t></mc:Fallback></mc:AlternateContent>"
            "</w:r><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" +
            para(run("boxed")) +
            "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>"
            "<w:r><w:rPr><w:rPrChange><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>"
            "<w:t>!</w:t></w:r>"),
       "p[choice!]"},
      {"deleted text and text outside w:t are dropped",
       para("<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>" + run("kept")), "p[kept]"},
      {"runs in a hyperlink carry its target, after it they do not",
       para("<w:hyperlink r:id=\"rLink\">" + run("site") + "</w:hyperlink>" + run(" after")),
       "p[site@https://example.org/| after]"},
      {"a self-closing hyperlink links nothing after it",
       para("<w:hyperlink r:id=\"rLink\"/>" + run("plain") + "<w:r/><w:br/>"), "p[plain]"},
      {"a hyperlink whose id is unknown gives no target",
       para("<w:hyperlink r:id=\"rNone\">" + run("x") + "</w:hyperlink>"), "p[x]"},
      {"a part cut off keeps the paragraphs before the cut",
       "<w:hdr>" + para(run("whole")) + "<w:p><w:r><w:t>cut", "p[whole]"},
      {"a malformed part keeps what came before its fault",
       "<w:hdr>" + para(run("first")) + "<w:p></w:r></w:p>" + para(run("never")), "p[first]"},
  };
  // One Reader serves the whole table, so a field, link or table left open by one case must not
  // reach into the next.
  Reader reader;
  // The only known link; rNone in the cases is left out on purpose, to show a hyperlink without a
  // target.
  reader.rels = {{"rLink", "https://example.org/"}};
  for (const Case& c : cases) {
    // A case that brings its own w:hdr is cut off or malformed by design. Wrapping it again would
    // give it a second root and change where the fault lies.
    std::string xml = c.xml.starts_with("<w:hdr>") ? c.xml : hdr(c.xml);
    EXPECT_EQ(show(reader.read(xml)), c.blocks) << c.name;
  }
}

// A header table keeps what Word draws it with: its width as a share of the
// text, its columns, cell room, each cell's alignment, bottom border, fill
// and place in its height, a cell inside a content control among them.
TEST(FurnitureRead, ATableKeepsItsWidthsShadingBordersAndAlignment) {
  Reader reader;
  const auto blocks = reader.read(
      hdr("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblCellMar><w:top w:w=\"72\" "
          "w:type=\"dxa\"/><w:left w:w=\"115\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
          "<w:tblGrid><w:gridCol w:w=\"6713\"/><w:gridCol w:w=\"2877\"/></w:tblGrid><w:tr><w:tc>"
          "<w:tcPr><w:tcW w:w=\"3500\" w:type=\"pct\"/><w:tcBorders><w:bottom w:val=\"single\" "
          "w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:tcBorders><w:vAlign w:val=\"bottom\"/>"
          "</w:tcPr><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>" +
          run("Title") +
          "</w:p></w:tc><w:sdt><w:sdtContent><w:tc><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" "
          "w:fill=\"943634\"/></w:tcPr>" +
          para(run("August 20, 2008")) + "</w:tc></w:sdtContent></w:sdt></w:tr></w:tbl><w:p/>"));
  // The cell inside the content control counts as the row's second cell, and the empty paragraph
  // after the table makes no block of its own.
  ASSERT_EQ(show(blocks), "table[Title;August 20, 2008]");
  const Block& t = blocks[0];
  // The width is in fiftieths of a percent, so 5000 is the full width of the text.
  EXPECT_EQ(t.table_width, "pct:5000");
  EXPECT_EQ(t.col_widths, (std::vector<std::uint32_t>{6713, 2877}));
  // In the order top, left, bottom, right and in twips. The part sets 72 and 115; the other two
  // are the defaults of 0 and 108.
  EXPECT_EQ(t.cell_margins, (std::vector<std::int32_t>{72, 115, 0, 108}))
      << "Word's room where none is set";
  EXPECT_EQ(t.border_color, "none");
  const auto& title = t.rows[0][0];
  // The paragraph's own alignment is found on the cell that holds it.
  EXPECT_EQ(title.align, "right");
  EXPECT_EQ(title.valign, "bottom");
  ASSERT_EQ(title.borders.size(), 4u);
  // Index 2 is the bottom border, written as style, size and colour. All four sides are present
  // once one of them is set, whereas the next cell, which sets none, has an empty list.
  EXPECT_EQ(title.borders[2], "single:4:auto");
  EXPECT_EQ(t.rows[0][1].shade, "943634");
  EXPECT_TRUE(t.rows[0][1].borders.empty());

  // Its width and indent as the body's tables read them: a percentage
  // written as one, and the indent in twips.
  const auto half = reader.read(
      hdr("<w:tbl><w:tblPr><w:tblW w:w=\"50%\" w:type=\"pct\"/><w:tblInd w:w=\"-108\" "
          "w:type=\"dxa\"/></w:tblPr><w:tr><w:tc><w:tcPr><w:noWrap w:val=\"off\"/></w:tcPr>" +
          para(run("Half")) + "</w:tc></w:tr></w:tbl>"));
  ASSERT_EQ(show(half), "table[Half]");
  // The same unit as above: 50 percent times 50 is 2500, so both ways of writing a width end up
  // alike.
  EXPECT_EQ(half[0].table_width, "pct:2500");
  EXPECT_EQ(half[0].table_indent, -108);
  // The element is present but switched off, so its mere presence must not count as set.
  EXPECT_FALSE(half[0].rows[0][0].no_wrap);

  // A cell's paragraph with space after it (the style's) keeps it: the row
  // is that much taller.
  reader.styles = orvel_docx::docx_styles::Styles::read(
      "<w:styles><w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"200\"/></w:pPr>"
      "</w:pPrDefault></w:docDefaults></w:styles>",
      std::nullopt);
  const auto spaced =
      reader.read(hdr("<w:tbl><w:tr><w:tc><w:p><w:pPr><w:jc w:val=\"center\"/>"
                      "</w:pPr>" +
                      run("x") + "</w:p></w:tc></w:tr></w:tbl>"));
  ASSERT_EQ(show(spaced), "table[x]");
  const auto& cell = spaced[0].rows[0][0];
  // Here the paragraph stays a block of the cell, since its spacing would be lost if only its runs
  // were kept. The 200 twentieths of a point from the defaults are 10 pt.
  ASSERT_EQ(cell.blocks.size(), 1u);
  EXPECT_EQ(cell.blocks[0].space_after_pt, 10.0f);
  EXPECT_EQ(cell.blocks[0].align, "center");
}

// The runs "Page" and " " share a look and become one, but the field stands between that run and "
// of ", so those two stay apart. SECTIONPAGES gives the same kind as NUMPAGES.
TEST(FurnitureRead, SeparateFieldsSplitRunsAndMergeSameLooks) {
  Reader reader;
  // Runs of one look merge; a field run is a run of its own between them.
  const auto blocks =
      reader.read(hdr(para(run("Page") + run(" ") +
                           "<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple>" +
                           run(" of ") + "<w:fldSimple w:instr=\"SECTIONPAGES\"/>")));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(show(blocks), "p[Page |{page}| of |{pages}]");
  EXPECT_EQ(blocks[0].style, "Body");
}

// A page number is drawn in the look of the field's result, whichever way
// the field is written: a 14 pt bold number stays 14 pt and bold.
TEST(FurnitureRead, AFieldTakesTheLookOfItsShownResult) {
  Reader reader;
  // Sizes are written in half-points, so 28 is the 14 pt checked below.
  const std::string look = "<w:rPr><w:b/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr>";
  const std::string simple =
      "<w:fldSimple w:instr=\" PAGE \"><w:r>" + look + "<w:t>2</w:t></w:r></w:fldSimple>";
  // Every run of the complex field carries the look, the marks and the instruction as well as the
  // result, as a whole field formatted at once would have it.
  const std::string complex = "<w:r>" + look + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" +
                              look + "<w:instrText> PAGE </w:instrText></w:r><w:r>" + look +
                              "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>" + look +
                              "<w:t>2</w:t></w:r><w:r>" + look +
                              "<w:fldChar w:fldCharType=\"end\"/></w:r>";
  // Both spellings must give equal blocks, so the same checks run on each and the markup is the
  // failure message.
  for (const std::string& field : {simple, complex}) {
    const auto blocks = reader.read(hdr(para(run("Page ") + field)));
    ASSERT_EQ(show(blocks), "p[Page |{page}]") << field;
    // Run 0 is the text "Page " and run 1 the field; the check above makes sure that both are
    // there before they are indexed.
    const orvel_docx::docx_model::Run& number = blocks[0].runs[1];
    EXPECT_EQ(number.size_pt, 14.0f) << field;
    EXPECT_TRUE(number.b) << field;
    EXPECT_FALSE(blocks[0].runs[0].b) << "the text before keeps its own look";
  }
  // A self-closing field has no result: it takes the paragraph's look.
  const auto bare = reader.read(hdr(para("<w:fldSimple w:instr=\"PAGE\"/>")));
  // The shown text is the same as for a field with a result, so only the look checked next tells
  // whether bold came from somewhere.
  ASSERT_EQ(show(bare), "p[{page}]");
  EXPECT_FALSE(bare[0].runs[0].b);
}

TEST(FurnitureRead, ParagraphLookComesFromItsOwnPropertiesOverItsStyle) {
  Reader reader;
  reader.styles = orvel_docx::docx_styles::Styles::read(
      "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/>"
      "<w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4680\"/><w:tab w:val=\"right\" "
      "w:pos=\"9360\"/></w:tabs></w:pPr></w:style></w:styles>",
      std::nullopt);
  // The paragraph names the style, then overrides it: its alignment and direction are its own, and
  // its clear entry removes the style's stop at the same position. The stop at 9360 is not named
  // and is inherited.
  const auto blocks = reader.read(
      hdr("<w:p><w:pPr><w:pStyle w:val=\"Footer\"/><w:jc w:val=\"right\"/><w:bidi/><w:tabs>"
          "<w:tab w:val=\"clear\" w:pos=\"4680\"/></w:tabs><w:rPr><w:b/></w:rPr></w:pPr>" +
          run("x") + "</w:p>"));
  ASSERT_EQ(blocks.size(), 1u);
  const Block& b = blocks[0];
  // The block is styled "Body" although the paragraph names Footer: the named style is worked into
  // the block's own values and not passed on by name.
  EXPECT_EQ(b.style, "Body");
  EXPECT_EQ(b.align, "right");
  EXPECT_TRUE(b.rtl);
  ASSERT_EQ(b.tabs.size(), 1u) << "the style's centre stop is cleared by the paragraph";
  EXPECT_EQ(b.tabs[0].pos, 9360);
  EXPECT_EQ(b.tabs[0].kind, "right");
  ASSERT_EQ(b.runs.size(), 1u);
  EXPECT_FALSE(b.runs[0].b) << "the paragraph mark's bold is not the run's";
}

// A footer's paragraphs keep the space their defaults and style give them,
// and an empty paragraph with space stays (it makes the footer taller);
// empty paragraphs without space, or alone, make nothing.
TEST(FurnitureRead, SpaceAroundParagraphsAndSpacedEmptyOnesStay) {
  Reader reader;
  reader.styles = orvel_docx::docx_styles::Styles::read(
      "<w:styles><w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:before=\"200\" "
      "w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults></w:styles>",
      std::nullopt);
  // The first paragraph is empty but inherits space, so it stays as "p[]". The last one sets both
  // spaces to 0 and goes. The defaults of 200 and 160 twentieths of a point give 10 pt and 8 pt.
  auto blocks =
      reader.read(hdr(para("") + para(run("x")) +
                      "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:p>"));
  EXPECT_EQ(show(blocks), "p[]\np[x]");
  ASSERT_EQ(blocks.size(), 2u);
  for (const Block& b : blocks) {
    EXPECT_EQ(b.space_before_pt, 10.0f);
    EXPECT_EQ(b.space_after_pt, 8.0f);
  }
  // The same spaced defaults apply, but no paragraph here has visible content, so the part gives
  // no blocks instead of two empty ones.
  EXPECT_EQ(show(reader.read(hdr(para("") + para(run(" "))))), "");

  // With styles that set no space, the empty paragraph that stayed above now disappears.
  reader.styles = orvel_docx::docx_styles::Styles::read(std::nullopt, std::nullopt);
  blocks = reader.read(hdr(para("") + para(run("x"))));
  EXPECT_EQ(show(blocks), "p[x]");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_FALSE(blocks[0].space_before_pt);
  EXPECT_FALSE(blocks[0].space_after_pt);
}

TEST(FurnitureRead, RunLookAndSymbolFonts) {
  Reader reader;
  const auto blocks = reader.read(
      hdr(para("<w:r><w:rPr><w:b/><w:rFonts w:ascii=\"Symbol\"/></w:rPr><w:t>a</w:t></w:r>"
               "<w:r><w:rPr><w:i/></w:rPr><w:t>b</w:t></w:r>")));
  ASSERT_EQ(blocks.size(), 1u);
  // Bold and italic are different looks, so the two runs must not merge.
  ASSERT_EQ(blocks[0].runs.size(), 2u);
  // The letter a in the Symbol font is drawn as an alpha. It is stored as that character and the
  // font name dropped, since the text no longer needs the font to look right.
  EXPECT_EQ(blocks[0].runs[0].text, "α");
  EXPECT_TRUE(blocks[0].runs[0].font.empty());
  EXPECT_TRUE(blocks[0].runs[0].b);
  EXPECT_TRUE(blocks[0].runs[1].i);
  EXPECT_FALSE(blocks[0].runs[1].b);
}

TEST(FurnitureRead, FieldKindsByFirstWord) {
  // The first word decides, whatever its case and with spaces before it ignored, and it must match
  // as a whole: PAGEREF and PAGES begin like PAGE but are no known field. Switches after the word,
  // such as a date format, play no part.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"PAGE", "page"},
      {"  page \\* roman ", "page"},
      {"NUMPAGES", "pages"},
      {"SectionPages", "pages"},
      {"DATE \\@ \"d MMMM yyyy\"", "date"},
      {"TIME \\@ \"HH:mm\"", "date"},
      {"TITLE", "title"},
      {"AUTHOR \\* Upper", "author"},
      {"styleref \"Heading 1\"", "heading"},
      {"PAGEREF _Toc1 \\h", std::nullopt},
      {"PAGES", std::nullopt},
      {"", std::nullopt},
      {" \t\n ", std::nullopt},
  };
  for (const auto& [instruction, kind] : cases)
    EXPECT_EQ(field_of(instruction), kind) << instruction;
}

TEST(FurnitureRead, PicturesComeBeforeTheirParagraphWithSizeAltCropAndTurn) {
  Reader reader;
  reader.pictures = {{"rPic", {"image/png", kPng}}};
  // At 9525 EMU to the pixel this is 100 by 50 px.
  const std::string extent = "<wp:extent cx=\"952500\" cy=\"476250\"/>";
  {
    // The picture follows the text in the markup and still comes out as the block before it.
    auto blocks = reader.read(hdr(para(run("logo") + blip("rPic", extent))));
    ASSERT_EQ(show(blocks), "image(image/png)\np[logo]");
    EXPECT_EQ(blocks[0].width_px, 100);
    EXPECT_EQ(blocks[0].height_px, 50);
    EXPECT_EQ(blocks[0].data, kPng);
    EXPECT_TRUE(blocks[0].preview.empty());
  }
  {  // A paragraph holding only a picture is the picture alone.
    auto blocks = reader.read(hdr(para(blip("rPic"))));
    ASSERT_EQ(show(blocks), "image(image/png)");
    EXPECT_EQ(blocks[0].width_px, 0) << "no extent, not a metafile";
  }
  {  // A table holding only a picture: the picture, without the empty table.
    auto blocks =
        reader.read(hdr("<w:tbl><w:tr><w:tc>" + para(blip("rPic")) + "</w:tc></w:tr></w:tbl>"));
    EXPECT_EQ(show(blocks), "image(image/png)");
  }
  {  // A picture the loader cannot give is left out, with no crop for the one before.
    // The crop belongs to a picture that could not be loaded. If it were simply given to the
    // latest image block, rPic would be cropped by a quarter on its left side.
    auto blocks =
        reader.read(hdr(para(blip("rPic") + blip("rGone", "", "<a:srcRect l=\"25000\"/>"))));
    ASSERT_EQ(show(blocks), "image(image/png)");
    EXPECT_FALSE(blocks[0].crop);
  }
}

TEST(FurnitureRead, ExtentsAreFiniteAndClamped) {
  Reader reader;
  reader.pictures = {{"rPic", {"image/png", kPng}}};
  struct Extent {
    const char* cx;
    const char* cy;
    float width, height;
  };
  // Extents are held to 1e10 EMU, about 1,049,869 px. The value 1e300 is a finite number and is
  // cut to this bound, while "inf" and "nan" give 0, as does "12px", which is not read as 12. A
  // negative extent becomes 0 too.
  const float most = static_cast<float>(1e10 / 9525);
  for (const Extent& c : std::vector<Extent>{{"952500", "476250", 100, 50},
                                             {"-9525", "9525", 0, 1},
                                             {"1e300", "99999999999", most, most},
                                             {"nan", "inf", 0, 0},
                                             {"12px", "", 0, 0}}) {
    auto blocks = reader.read(hdr(para(blip("rPic", "<wp:extent cx=\"" + std::string(c.cx) +
                                                        "\" cy=\"" + std::string(c.cy) + "\"/>"))));
    ASSERT_EQ(blocks.size(), 1u) << c.cx;
    // Compared with the tolerance for floats, because the bound is a quotient rounded to float.
    EXPECT_FLOAT_EQ(blocks[0].width_px, c.width) << c.cx;
    EXPECT_FLOAT_EQ(blocks[0].height_px, c.height) << c.cy;
  }
}

TEST(FurnitureRead, MetafileWithoutExtentTakesItsHeaderSizeAndAPreview) {
  namespace t = orvel_docx::docx_preview::testing;
  t::Emf emf;
  emf.record(43, t::Bytes().i32(0).i32(0).i32(10).i32(10)).eof();
  Reader reader;
  // The first picture is a real metafile built above; the second has the same type but data that
  // cannot be decoded.
  reader.pictures = {{"rEmf", {"image/x-emf", orvel_base::base64::encode(emf.bytes())}},
                     {"rBad", {"image/x-emf", "not base64!"}}};
  auto blocks = reader.read(hdr(para(blip("rEmf")) + para(blip("rBad"))));
  ASSERT_EQ(show(blocks), "image(image/x-emf)\nimage(image/x-emf)");
  // The frame is 20 × 10 mm.
  EXPECT_NEAR(blocks[0].width_px, 20 / 25.4 * 96, 0.01);
  EXPECT_NEAR(blocks[0].height_px, 10 / 25.4 * 96, 0.01);
  EXPECT_TRUE(blocks[0].preview.starts_with("data:image/svg+xml;base64,"));
  // Data that cannot be decoded does not lose the block: the picture keeps its type and place but
  // has no size and no preview.
  EXPECT_EQ(blocks[1].width_px, 0);
  EXPECT_TRUE(blocks[1].preview.empty());
}

TEST(FurnitureRead, CropsAndTurnsApplyOnceToTheLastPicture) {
  Reader reader;
  reader.pictures = {{"rPic", {"image/png", kPng}}};
  struct TurnCase {
    std::string after;
    // Left first, in thousandths of a percent, so 25000 cuts a quarter. nullopt means the block
    // must have no crop, not one of zeros.
    std::optional<orvel_docx::docx_model::Crop> crop;
    std::optional<std::array<std::int32_t, 3>> turn;  // rot, flipH, flipV
  };
  // The first a:srcRect or a:xfrm uses up the picture's chance, even when it yields nothing: after
  // the overflowing rotation the 60000 is ignored too. Crops of 60000 from both sides would leave
  // less than nothing, so there is none. Angles are in 60000ths of a degree and brought into one
  // turn: -5400000 plus 21600000 is 16200000, or 270 degrees. A flip counts for "true" and "1" but
  // not for "on", and a turn without angle or flip is not stored.
  const std::vector<TurnCase> cases = {
      {"<a:srcRect l=\"25000\"/><a:srcRect t=\"10000\"/>",
       orvel_docx::docx_model::Crop{25000, 0, 0, 0}, std::nullopt},
      {"<a:srcRect l=\" 25000\" t=\"-999999999\" r=\"x\"/>", std::nullopt, std::nullopt},
      {"<a:srcRect l=\"60000\" r=\"60000\"/>", std::nullopt, std::nullopt},
      {"<pic:spPr><a:xfrm rot=\"-5400000\"/></pic:spPr>", std::nullopt,
       std::array<std::int32_t, 3>{16'200'000, 0, 0}},
      {"<pic:spPr><a:xfrm rot=\" 21600000 \" flipH=\"true\" flipV=\"1\"/></pic:spPr>", std::nullopt,
       std::array<std::int32_t, 3>{0, 1, 1}},
      {"<pic:spPr><a:xfrm rot=\"0\" flipH=\"on\"/></pic:spPr>", std::nullopt, std::nullopt},
      {"<pic:spPr><a:xfrm rot=\"99999999999999999999\"/><a:xfrm rot=\"60000\"/></pic:spPr>",
       std::nullopt, std::nullopt},
  };
  for (const TurnCase& c : cases) {
    auto blocks = reader.read(hdr(para(blip("rPic", "", c.after))));
    ASSERT_EQ(blocks.size(), 1u) << c.after;
    EXPECT_EQ(blocks[0].crop, c.crop) << c.after;
    // An ASSERT so that the turn may be dereferenced below when one is expected.
    ASSERT_EQ(blocks[0].turn.has_value(), c.turn.has_value()) << c.after;
    if (c.turn) {
      EXPECT_EQ(blocks[0].turn->rot, (*c.turn)[0]) << c.after;
      EXPECT_EQ(blocks[0].turn->flip_h, (*c.turn)[1] != 0) << c.after;
      EXPECT_EQ(blocks[0].turn->flip_v, (*c.turn)[2] != 0) << c.after;
    }
  }
  // A crop after the picture's paragraph has ended finds no picture to crop.
  auto blocks = reader.read(hdr(para(blip("rPic")) + para("<w:r><a:srcRect l=\"5000\"/></w:r>")));
  // The picture's paragraph is finished by then, so a crop found in the next one must not reach
  // back to it.
  EXPECT_FALSE(blocks[0].crop);
}

TEST(FurnitureRead, VmlPicturesTakeTheirCropButNoTurn) {
  Reader reader;
  reader.pictures = {{"rV", {"image/png", kPng}}};
  // VML names its picture by r:id on v:imagedata and not by r:embed on a blip, and gives the crop
  // as a fraction: 0.25 becomes 25000. The a:xfrm stands in a later run of the same paragraph,
  // where the picture is still the latest one, and must be passed over all the same.
  auto blocks = reader.read(
      hdr(para("<w:r><w:pict><v:shape><v:imagedata r:id=\"rV\" cropleft=\"0.25\" o:title=\"\"/>"
               "</v:shape></w:pict></w:r><w:r><a:xfrm rot=\"60000\"/></w:r>")));
  ASSERT_EQ(show(blocks), "image(image/png)");
  EXPECT_EQ(blocks[0].crop, (orvel_docx::docx_model::Crop{25000, 0, 0, 0}));
  EXPECT_FALSE(blocks[0].turn);
}

TEST(FurnitureRead, AltTextIsDescriptionElseTitleWhenNotBlank) {
  Reader reader;
  reader.pictures = {{"rPic", {"image/png", kPng}}};
  // Reads one picture with the given attributes on wp:docPr. It returns "none" when there is no
  // block, which keeps a missing picture apart from one with empty alt text.
  auto with = [&](std::string_view attrs) {
    const std::string xml = "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" " + std::string(attrs) +
                            "/><a:blip r:embed=\"rPic\"/></wp:inline></w:drawing></w:r>";
    auto blocks = reader.read(hdr(para(xml)));
    return blocks.empty() ? std::string("none") : blocks[0].alt;
  };
  EXPECT_EQ(with("descr=\"Logo &amp; name\" title=\"T\""), "Logo & name");
  EXPECT_EQ(with("title=\" Crest \""), " Crest ");
  // A description that is present but blank still wins over the title and gives no alt text. The
  // title counts only where there is no description, and its outer spaces are kept.
  EXPECT_EQ(with("descr=\" \" title=\"Crest\""), "");
  EXPECT_EQ(with("name=\"x\""), "");
}

TEST(FurnitureRead, DrawingsAreOfferedOnceAndKeptShapesReplaceThem) {
  Reader reader;
  reader.pictures = {{"rPic", {"image/png", kPng}}};
  const std::string inner = "<w:drawing><a:blip r:embed=\"rPic\"/></w:drawing>";
  // A drawing nested in another one, used to see which of the two the keeper is offered.
  const std::string outer = "<w:pict><v:group><w:r>" + inner + "</w:r><v:rect/></v:group></w:pict>";
  // Accepts only w:pict, so the outer drawing becomes a shape and a w:drawing is refused and read
  // as a picture.
  reader.keep = [](std::string_view xml) {
    if (!xml.starts_with("<w:pict")) return std::optional<Block>();
    Block b;
    b.kind = "shape";
    b.shape = orvel_docx::docx_model::Shape{};
    b.shape->id = "shape1";
    return std::optional(b);
  };
  auto blocks = reader.read(
      hdr(para(run("before") + "<w:r>" + outer + "</w:r>") + para("<w:r>" + inner + "</w:r>")));
  EXPECT_EQ(show(blocks), "shape(shape1)\np[before]\nimage(image/png)");
  // The drawing inside the kept one is not offered, as its parent took it along. The second offer
  // is the same markup standing alone in the next paragraph.
  ASSERT_EQ(reader.offered.size(), 2u);
  EXPECT_EQ(reader.offered[0], outer) << "the keeper sees the element's exact text";
  EXPECT_EQ(reader.offered[1], inner);

  // Refused: the drawing is read as it stands, and the one nested in it is
  // not offered again.
  reader.offered.clear();
  reader.keep = [](std::string_view) { return std::optional<Block>(); };
  blocks = reader.read(hdr(para("<w:r>" + outer + "</w:r>")));
  // Refusing the outer drawing does not lose the picture in it, which is read like any other blip.
  EXPECT_EQ(show(blocks), "image(image/png)");
  EXPECT_EQ(reader.offered, std::vector<std::string>{outer});

  // A drawing that does not close is never offered, nor any after it.
  reader.offered.clear();
  // The paragraph ends while w:drawing is still open, so there is no complete element to offer.
  // The blip was met before that fault and still gives its image block.
  blocks = reader.read(hdr(para("<w:r><w:drawing><a:blip r:embed=\"rPic\"/>")));
  EXPECT_TRUE(reader.offered.empty());
  EXPECT_EQ(show(blocks), "image(image/png)");
}

TEST(FurnitureRead, HostileNestingAndSizeStayBounded) {
  Reader reader;
  // Deep nesting past the reader's depth limit ends the part quietly.
  std::string deep = "<w:hdr>" + para(run("ok"));
  // None of the tables is closed, so the part is also cut off. What was finished before them has
  // to survive.
  for (int i = 0; i < 5000; ++i) deep += "<w:tbl>";
  EXPECT_EQ(show(reader.read(deep)), "p[ok]");
  // Many open fields never nested deeper than the text: a field stack of
  // 100,000 entries drops the result text and ends.
  std::string fields;
  // These elements close themselves and lie side by side, so the limit on depth does not stop them
  // and only the list of open fields grows. None has an instruction or a separate mark, so no
  // field run appears and the x stays ordinary text.
  for (int i = 0; i < 100'000; ++i) fields += "<w:fldChar w:fldCharType=\"begin\"/>";
  EXPECT_EQ(show(reader.read(hdr(para("<w:r>" + fields + "<w:t>x</w:t></w:r>")))), "p[x]");
}

}  // namespace

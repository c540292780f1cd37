// The import report: one sentence for each kind of thing that came in
// differently from Word, in a fixed order, each agreeing with its count.
#include <set>
#include <string>
#include <vector>

#include "docx_common/attributes.h"
#include "docx_fields/contents.h"
#include "docx_fields/xrefs.h"
#include "docx_import/stages.h"
#include "docx_model/validators.h"
#include "docx_styles/props.h"
#include "docx_text/heading_numbers.h"

namespace orvel_docx::docx_import {

namespace {

// Copies the pattern and puts the items in for "{}" from left to right, so "{} left out: {}" with
// "2 pictures were" and "they point" gives "2 pictures were left out: they point". Inserted text
// is not scanned again, so a "{}" inside an item stays as it is. Items left over are ignored.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> items) {
  std::string out;
  auto item = items.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The length test comes before the look at the next character, so a pattern that ends in "{"
    // is copied and not read past its end. Once the items are used up, a further "{}" goes out as
    // plain text.
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
        item != items.end()) {
      out += *item++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Zero takes the plural form. The result is a view of one of the arguments, so the text passed in
// has to live as long as the result is used.
std::string_view pick(std::uint64_t n, std::string_view one, std::string_view many) {
  return n == 1 ? one : many;
}

// The file's way of adding a note: `add(n, pattern, items)` adds the pattern
// filled with the items when `n` counts something.
auto adder(std::vector<std::string>& notes) {
  // The lambda holds the vector by reference, so it may be used only while that vector lives. The
  // items are views, often of strings made in the same call; they last until the call ends, and
  // `fill` has copied them by then.
  return [&notes](std::uint64_t n, std::string_view pattern,
                  std::initializer_list<std::string_view> items) {
    // The items are built even when the count is zero. Only this test keeps a sentence such as "0
    // pictures were left out" from the report.
    if (n > 0) notes.push_back(fill(pattern, items));
  };
}

}  // namespace

// The word forms carry the verb where the sentence needs one: counted(1, "shape was", "shapes
// were") gives "1 shape was" and a count of 3 gives "3 shapes were".
std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return n == 1 ? "1 " + std::string(one) : std::to_string(n) + " " + std::string(many);
}

bool on_off_attr(const orvel_xml::Event& e, std::string_view name) {
  return docx_styles::on_off(attr(e, name));
}

// Has to run while pass.body is still the flat list of blocks. build_sections later moves blocks
// into columns blocks, and the scans of headings and contents lists below look only at the top
// level. The sentences appear in the order of the calls here.
void report_body(ImportPass& pass) {
  // A reference and not a copy: headings_numbered_as_text is written through pass.counters further
  // down, and the sentence that reads it through `c` must see the new value.
  const ReportCounters& c = pass.counters;
  auto& notes = pass.doc.import_notes;
  const auto add = adder(notes);

  // Three counters share one sentence, with the total first and a reason for each counter that is
  // not zero. Two shapes in a table and one in a text box give "3 shapes were left out: 2 in a
  // table; 1 in a text box".
  const std::uint64_t shapes = c.shapes_in_table + c.shapes_in_text_box + c.shapes_elsewhere;
  if (shapes > 0) {
    std::string reasons;
    // Puts "; " before each reason but the first, so the list reads right whichever of the three
    // counters are zero.
    auto reason = [&](std::string text) {
      if (!reasons.empty()) reasons += "; ";
      reasons += text;
    };
    if (c.shapes_in_table) reason(std::to_string(c.shapes_in_table) + " in a table");
    if (c.shapes_in_text_box) reason(std::to_string(c.shapes_in_text_box) + " in a text box");
    if (c.shapes_elsewhere)
      reason(
          fill("{} with something in {} RuvivUdod cannot keep (a chart, a diagram, an embedded "
               "object, text with a field, a link, a note or a list in it, or another reason)",
               {std::to_string(c.shapes_elsewhere), pick(c.shapes_elsewhere, "it", "them")}));
    notes.push_back(counted(shapes, "shape was", "shapes were") + " left out: " + reasons);
  }
  add(c.pictures_outside,
      "{} left out: {} at a file outside the document, which the document cannot carry",
      {counted(c.pictures_outside, "picture was", "pictures were"),
       pick(c.pictures_outside, "it points", "they point")});
  add(c.drawings_in_notes,
      "{} left out: RuvivUdod keeps the text, pictures, shapes, charts, diagrams and embedded "
      "objects of footnotes and endnotes, not the frames of their text boxes",
      {counted(c.drawings_in_notes, "drawing in a note was", "drawings in notes were")});
  add(c.pictures_missing, "{} left out: the file does not hold {}",
      {counted(c.pictures_missing, "picture was", "pictures were"),
       pick(c.pictures_missing, "it", "them")});
  add(c.charts_not_read,
      "{} left out: Word's chart data is not read, and RuvivUdod's charts are made in RuvivUdod",
      {counted(c.charts_not_read, "chart was", "charts were")});
  // Four reasons share the same opening, and each gets its own sentence because the opening counts
  // only the charts with that reason. Two charts with macros give "2 charts will go to Word as
  // pictures when saved: their workbooks have macros, which RuvivUdod does not keep".
  const auto as_pictures = [&](std::uint64_t n, std::string_view one, std::string_view many) {
    if (n == 0) return;
    notes.push_back((n == 1
                         ? std::string("1 chart will go to Word as a picture when saved")
                         : std::to_string(n) + " charts will go to Word as pictures when saved") +
                    ": " + std::string(pick(n, one, many)));
  };
  as_pictures(c.charts_linked_data, "its data is linked to a file outside the document",
              "their data is linked to a file outside the document");
  as_pictures(c.charts_macros, "its workbook has macros, which RuvivUdod does not keep",
              "their workbooks have macros, which RuvivUdod does not keep");
  as_pictures(c.charts_parts_not_kept, "it uses parts RuvivUdod does not keep",
              "they use parts RuvivUdod does not keep");
  as_pictures(c.charts_in_line,
              "it stands in a line of text or a table cell, where RuvivUdod keeps only its picture",
              "they stand in a line of text or a table cell, where RuvivUdod keeps only their "
              "pictures");
  add(c.drawings_as_pictures,
      "{} in a form RuvivUdod does not read came in as the picture Word keeps for it, and will go "
      "to Word as a picture when saved",
      {counted(c.drawings_as_pictures, "drawing", "drawings")});
  // The pattern has three places after the count's own words to agree with: a file or files, and
  // its or their. The number and order of items must match the "{}" in the pattern, since `fill`
  // pairs them by position alone.
  add(c.charts_linked,
      "{} linked to {} outside the document; the link was not kept, and {} values are as the "
      "file last showed them",
      {counted(c.charts_linked, "chart was", "charts were"),
       pick(c.charts_linked, "a file", "files"), pick(c.charts_linked, "its", "their")});
  add(c.charts_without_data,
      "{} without {} embedded data; Word shows {}, but {} data cannot be edited there",
      {counted(c.charts_without_data, "chart kept", "charts kept"),
       pick(c.charts_without_data, "its", "their"), pick(c.charts_without_data, "it", "them"),
       pick(c.charts_without_data, "its", "their")});
  // The plural is "each is", not "they are", because the words after it, "drawn as its first type
  // alone", speak of one chart.
  add(c.charts_combined,
      "{} chart types (such as bars with a line): {} drawn as its first type alone, every series "
      "on one axis",
      {counted(c.charts_combined, "chart combines", "charts combine"),
       pick(c.charts_combined, "it is", "each is")});
  add(c.smartart_left_out, "{} left out",
      {counted(c.smartart_left_out, "SmartArt diagram was", "SmartArt diagrams were")});
  add(c.smartart_as_shapes,
      "{} in as the shapes Word last drew {} as, and will go to Word as those shapes when saved",
      {counted(c.smartart_as_shapes, "SmartArt diagram came", "SmartArt diagrams came"),
       pick(c.smartart_as_shapes, "it", "them")});
  add(c.smartart_laid_out,
      "{} in as boxes of {} text, and will go to Word as those boxes when saved",
      {counted(c.smartart_laid_out, "SmartArt diagram came", "SmartArt diagrams came"),
       pick(c.smartart_laid_out, "its", "their")});
  add(c.smartart_kept, "{} shown by a stand-in; {} back to Word as {} came",
      {counted(c.smartart_kept, "SmartArt diagram is", "SmartArt diagrams are"),
       pick(c.smartart_kept, "it goes", "they go"), pick(c.smartart_kept, "it", "they")});
  add(c.objects_as_pictures, "{} in as a picture of {}, not as something to edit",
      {counted(c.objects_as_pictures, "embedded object came", "embedded objects came"),
       pick(c.objects_as_pictures, "it", "each")});
  add(c.heading_bullets_dropped,
      "{} had a bullet in Word and came in without it: a heading in a table cell or a text box "
      "cannot be a list item",
      {counted(c.heading_bullets_dropped, "heading", "headings")});

  // Headings Word numbered through a list get the editor's heading numbering
  // when Word's numbers can be reproduced.
  if (auto numbering = headings_numbered_by_lists(pass.body, pass.heading_candidates)) {
    // Reached only when the list numbers could be turned into heading numbering. Otherwise the
    // document's heading numbers and lists, and the counter below, keep the values they had.
    pass.doc.heading_numbers = std::move(numbering->numbers);
    pass.doc.heading_lists = std::move(numbering->lists);
    // Sets the counter and does not add to it. The sentence about headings numbered as text comes
    // after this step for that reason; said earlier, it would give the old count.
    pass.counters.headings_numbered_as_text = numbering->left_as_text;
  }
  // A reference to a heading's number needs a numbered heading to point at.
  {
    // Collects the ids a number reference may point at: blocks with a Heading style, an id and
    // their number not turned off. A heading without an id is skipped, since no reference could
    // name it.
    std::set<std::string> numbered;
    for (const auto& b : pass.body)
      if (b.style.starts_with("Heading") && !b.id.empty() && !b.number_off) numbered.insert(b.id);
    // Touches only references that show a heading's number; other kinds pass unchanged. When the
    // target is not in the set, both reference fields are cleared together and the run's other
    // fields stay, so it is no longer a reference.
    auto check = [&](docx_model::Run& run) {
      if (run.xref_show != "hnumber" || numbered.count(run.xref)) return;
      run.xref.clear();
      run.xref_show.clear();
    };
    // Body blocks are walked through each_run_mut, while a note holds its runs directly. Both are
    // needed, since a footnote or endnote can refer to a heading too.
    for (auto& b : pass.body) docx_model::each_run_mut(b, check);
    for (auto& note : pass.notes)
      for (auto& run : note.runs) check(run);
  }
  // Contents lists that keep Word's lines carry a print of the headings
  // they were made from.
  {
    // The headings are gathered once and used for each contents list. The print also depends on
    // the list's own levels and on whether its instruction takes in outline levels, so two lists
    // over the same headings can get different prints. A list without kept lines gets none.
    const auto headings = docx_model::listed_headings(pass.body);
    for (auto& b : pass.body)
      if (b.kind == "contents" && !b.toc_lines.empty())
        b.toc_print = docx_model::toc_print(headings, b.levels,
                                            docx_model::toc_lists_outline_levels(b.toc_instr));
  }
  // Reads the count set by the numbering step above, through the reference `c`.
  add(c.headings_numbered_as_text,
      "{} numbered by Word and came in with the number as text: the numbers do not change when "
      "headings move, and cross-references to them stay as the text Word showed",
      {counted(c.headings_numbered_as_text, "heading was", "headings were")});
  add(c.pictures_out_of_line,
      "{} stood inside a line of text in Word and came in on a line of its own, before that text",
      {counted(c.pictures_out_of_line, "picture", "pictures")});
  if (c.cross_references_to_part > 0) notes.push_back(partial_note(c.cross_references_to_part));
  add(c.ruby_count,
      "{} (phonetic guides over text) came in as the guide's text and the text it stands over, "
      "one after the other",
      {counted(c.ruby_count, "ruby annotation", "ruby annotations")});
  // Needs two counters, the lists and their lines, so the sentence is made by contents_note and
  // the zero test stands here instead of in `add`.
  if (c.contents_lists > 0) notes.push_back(contents_note(c.contents_lists, c.contents_lines));
  add(c.list_hangs,
      "{} hung its marker differently from the first item of its level in Word and came in with "
      "that item's hang: RuvivUdod hangs the markers of one level of a list alike",
      {counted(c.list_hangs, "list item", "list items")});
  // Four places must agree with one count. One picture gives "it is kept as it was and goes back
  // to Word unchanged", and two give "they are kept as they were and go back to Word unchanged".
  add(c.pictures_unshowable,
      "{} in a format RuvivUdod cannot show (EMF, WMF, TIFF or HD Photo): {} kept as {} and {} "
      "back to Word unchanged",
      {counted(c.pictures_unshowable, "picture is", "pictures are"),
       pick(c.pictures_unshowable, "it is", "they are"),
       pick(c.pictures_unshowable, "it was", "they were"),
       pick(c.pictures_unshowable, "goes", "go")});
  add(c.tables_equal_widths,
      "{} had columns of different widths in Word that do not match the table's cells, and came "
      "in with equal widths: text wraps differently and the table can take more or less room",
      {counted(c.tables_equal_widths, "table", "tables")});
  add(c.outline_levels_dropped,
      "{} had an outline level in Word, which lists them in its navigation pane, and came in "
      "without it: only headings are listed in RuvivUdod's outline",
      {counted(c.outline_levels_dropped, "paragraph", "paragraphs")});
  add(c.fields_left_as_text,
      "{} that would run a program or fetch another file {} left as the "
      "text {} showed",
      {counted(c.fields_left_as_text, "field", "fields"),
       pick(c.fields_left_as_text, "was", "were"), pick(c.fields_left_as_text, "it", "they")});
  add(c.fields_unknown, "{} of a kind RuvivUdod does not keep {} left as the text {} showed",
      {counted(c.fields_unknown, "field", "fields"), pick(c.fields_unknown, "was", "were"),
       pick(c.fields_unknown, "it", "they")});
  if (c.content_controls_as_content > 0) {
    const auto n = static_cast<std::uint64_t>(c.content_controls_as_content);
    notes.push_back(
        fill("{} came in as the content {}: RuvivUdod has no form controls",
             {counted(n, "content control", "content controls"), pick(n, "it held", "they held")}));
  }
  // The depth in the sentence is taken from kMostTableDepth, so the text follows when that limit
  // changes.
  add(c.tables_nested_too_deep,
      "{} nested more than {} deep came in as lines of text, one cell after another, not as {}",
      {counted(c.tables_nested_too_deep, "table", "tables"), std::to_string(kMostTableDepth),
       pick(c.tables_nested_too_deep, "a table", "tables")});
  add(c.citations_unreadable, "{} from a reference manager could not be read and came in as text",
      {counted(c.citations_unreadable, "citation", "citations")});
  add(c.citations_redrawn,
      "{} from a reference manager {} drawn again in the document's style, so their wording may "
      "differ from the file's",
      {counted(c.citations_redrawn, "citation", "citations"),
       pick(c.citations_redrawn, "is", "are")});
  // The count is of the list's entries, not of lists, so the sentence opens with "The reference
  // list" and puts the count in the middle.
  add(c.reference_list_entries,
      "The reference list came in as RuvivUdod's own: its {} are written again from the citations "
      "in the document's style, so their wording may differ from the file's",
      {counted(c.reference_list_entries, "entry", "entries")});
  add(c.nested_tables_flattened,
      "{} inside another table came in with {} text but without {} merged cells, column widths "
      "and borders",
      {counted(c.nested_tables_flattened, "table", "tables"),
       pick(c.nested_tables_flattened, "its", "their"),
       pick(c.nested_tables_flattened, "its", "their")});
  // The 512 MB is written out in the sentence and not taken from a constant, so whoever changes
  // that limit has to change this text as well.
  add(c.pictures_over_budget, "{} left out: the document's pictures together pass 512 MB",
      {counted(c.pictures_over_budget, "picture was", "pictures were")});
}

// Has to run after build_sections, which counts the sections that change the page size; before it
// that count would still lack them. It adds to the same list as report_body, so these sentences
// follow the body's.
void report_sections(ImportPass& pass) {
  const ReportCounters& c = pass.counters;
  const auto add = adder(pass.doc.import_notes);
  // Said after the headers and footers are read, which count theirs too.
  const std::uint64_t long_fonts = c.long_font_names + pass.styles.long_font_names;
  // One sentence covers long names met in the pass and those counted while the styles were read,
  // so the sum decides whether it is said and which form it takes.
  add(long_fonts, "{} left out: {} longer than 100 characters, which no font's name is",
      {counted(long_fonts, "font name was", "font names were"),
       pick(long_fonts, "it is", "they are")});
  const std::uint64_t n = c.sections_page_size_changes;
  // The second item is only the verb's ending: one section gives "1 section that changes ... is
  // kept", two give "2 sections that change ... are kept", with an empty item.
  add(n,
      "{} that change{} the page size or orientation without starting a new page {} kept for "
      "Word; RuvivUdod draws only {} margins",
      {counted(n, "section", "sections"), pick(n, "s", ""), pick(n, "is", "are"),
       pick(n, "its", "their")});
}

}  // namespace orvel_docx::docx_import

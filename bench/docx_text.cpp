// Speed of the Word reader's text converters, each at two sizes so that
// growth shows (the second should take about twice the first):
//
//   docx_text_bench
//
// 1. runs through run_in against a style sheet of 50 paragraph and
//    character styles, 20 to a paragraph (its context worked out once, as
//    the main pass does), pushed onto paragraphs with push_run;
// 2. numbered paragraphs through Numbering::next over five instances of
//    three definitions at mixed levels;
// 3. one paragraph of single-word runs with a bookmark around every other
//    word, through paragraph_block;
// 4. the heading simulation over numbered headings and step candidates
//    whose numbers never fit, so the restart search spends its budget.
// No peer does these steps alone; the whole reader is compared with one
// where the main pass is measured.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "docx_styles/props.h"
#include "docx_styles/styles.h"
#include "docx_text/heading_numbers.h"
#include "docx_text/list_items.h"
#include "docx_text/numbering.h"
#include "docx_text/paragraph_block.h"
#include "docx_text/runs.h"

namespace {

using namespace orvel_docx;
using Clock = std::chrono::steady_clock;

double cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Where the measured part of a work begins, after it built its input.
struct Start {
  double cpu0 = 0;
  Clock::time_point t0;
  void now() {
    cpu0 = cpu();
    t0 = Clock::now();
  }
};
Start g_start;

template <class Work>
void measure(const char* what, std::size_t size, double aim_ms, Work work) {
  g_start.now();
  const std::size_t check = work(size);
  const double c0 = g_start.cpu0;
  const auto t0 = g_start.t0;
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  const double used = (cpu() - c0) * 1000;
  std::printf("%-46s %9zu  %9.1f ms wall  %9.1f ms cpu  (aim %.0f ms at the larger size)  [%zu]\n",
              what, size, wall, used, aim_ms, check);
}

docx_styles::Styles fifty_styles() {
  std::string xml =
      "<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\"/>"
      "<w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>";
  for (int i = 0; i < 25; ++i) {
    const std::string n = std::to_string(i);
    xml += "<w:style w:type=\"paragraph\" w:styleId=\"P" + n + "\"><w:name w:val=\"Para " + n +
           "\"/>" + (i ? "<w:basedOn w:val=\"P0\"/>" : "") + "<w:rPr><w:sz w:val=\"" +
           std::to_string(20 + i) + "\"/></w:rPr></w:style>";
    xml += "<w:style w:type=\"character\" w:styleId=\"C" + n + "\"><w:name w:val=\"Char " + n +
           "\"/><w:rPr>" + (i % 2 ? "<w:b/>" : "<w:i/>") + "<w:color w:val=\"00" +
           std::to_string(10 + i) + "00\"/></w:rPr></w:style>";
  }
  return docx_styles::Styles::read(xml + "</w:styles>", std::nullopt);
}

std::size_t runs_through_run_in(std::size_t count) {
  static const docx_styles::Styles styles = fifty_styles();
  const docx_import::BodyLook body{"Calibri", 11, "", ""};
  std::vector<std::string> para_ids, char_ids;
  for (int i = 0; i < 25; ++i) {
    para_ids.push_back("P" + std::to_string(i));
    char_ids.push_back("C" + std::to_string(i));
  }
  docx_import::RunState plain, styled;
  styled.props.bold = true;
  std::size_t kept = 0;
  std::vector<docx_model::Run> paragraph;
  docx_import::RunContext context;
  g_start.now();
  for (std::size_t k = 0; k < count; ++k) {
    if (k % 20 == 0) {
      kept += paragraph.size();
      paragraph.clear();
      context = docx_import::run_context(styles, para_ids[k / 20 % 25], std::string_view("P0"));
    }
    docx_import::RunState& state = k % 3 ? plain : styled;
    state.char_style = k % 4 ? std::optional<std::string>() : char_ids[k / 4 % 25];
    docx_model::Run run = docx_import::run_in(styles, context, state, false, body);
    run.text = "word ";
    docx_import::push_run(paragraph, std::move(run));
  }
  return kept + paragraph.size();
}

std::size_t numbered_paragraphs(std::size_t count) {
  std::string xml = "<w:numbering>";
  for (int a = 0; a < 3; ++a) {
    xml += "<w:abstractNum w:abstractNumId=\"" + std::to_string(a) + "\">";
    for (int i = 0; i < 9; ++i)
      xml += "<w:lvl w:ilvl=\"" + std::to_string(i) + "\"><w:numFmt w:val=\"" +
             (i % 3 == 1 ? "lowerRoman" : "decimal") +
             "\"/><w:lvlText w:val=\"%1.%2.%3\"/></w:lvl>";
    xml += "</w:abstractNum>";
  }
  for (int n = 1; n <= 5; ++n)
    xml += "<w:num w:numId=\"" + std::to_string(n) + "\"><w:abstractNumId w:val=\"" +
           std::to_string(n % 3) + "\"/></w:num>";
  docx_import::Numbering numbering = docx_import::Numbering::read(xml + "</w:numbering>");
  const std::string ids[] = {"1", "2", "3", "4", "5"};
  g_start.now();
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const auto n = numbering.next(ids[k % 5], static_cast<std::uint32_t>(k % 7 % 3));
    bytes += n ? n->text.size() : 0;
  }
  return bytes;
}

std::size_t bookmarked_paragraph(std::size_t marks) {
  docx_import::Para para;
  std::string all;
  for (std::size_t w = 0; w < 2 * marks; ++w) {
    docx_model::Run run;
    run.text = "word" + std::to_string(w) + " ";
    if (w % 2 == 0)
      para.bookmarks.push_back(
          {"_Ref" + std::to_string(w), all.size(), all.size() + run.text.size() - 1});
    all += run.text;
    run.b = w % 2;
    para.runs.push_back(std::move(run));
  }
  const auto styles = docx_styles::Styles::read(std::nullopt, std::nullopt);
  const docx_import::TextMap<std::string> dominant;
  const docx_styles::ParaProps props;
  std::optional<docx_model::NumberInfo> number;
  g_start.now();
  docx_import::ParaContext context{"Body",    dominant, styles,       props,
                                   "Calibri", number,   std::nullopt, {"Calibri", 11, "", ""}};
  const docx_model::Block block = docx_import::paragraph_block(para, context);
  std::size_t marked = 0;
  for (const auto& run : block.runs) marked += run.mark.empty() ? 0 : 1;
  return marked;
}

std::size_t heading_simulation(std::size_t headings) {
  docx_import::HeadingLevels levels;
  for (int i = 1; i <= 6; ++i) {
    docx_model::HeadingLevel l;
    l.fmt = "decimal";
    l.text = "%" + std::to_string(i) + ".";
    l.start = 1;
    levels.push_back(l);
  }
  std::vector<docx_model::Block> blocks;
  std::vector<docx_import::Mover> movers;
  const std::size_t per_heading = 4;
  for (std::size_t h = 0; h < headings; ++h) {
    for (std::size_t c = 0; c < per_heading; ++c) {
      docx_import::Mover m;
      m.abstract_id = "A";
      m.instance_id = "1";
      m.number_text = "x";
      m.list_levels = levels;
      m.list_level = 1;
      m.block_index = blocks.size();
      m.linked = true;
      movers.push_back(std::move(m));
      docx_model::Block p;
      p.kind = "p";
      p.style = "Caption";
      p.work.step_link = static_cast<std::uint32_t>(movers.size());
      blocks.push_back(std::move(p));
    }
    docx_model::Block b;
    b.kind = "p";
    b.style = "Heading1";
    // Every heading names a new instance and shows a number no restart
    // value gives, so each search runs its 5,001 trials until the budget is
    // gone.
    b.work.numbering = docx_import::number_info_of("i" + std::to_string(h % 2), 0,
                                                   h == 0 ? "1." : "n", {"A", levels});
    blocks.push_back(std::move(b));
  }
  g_start.now();
  const auto result = docx_import::headings_numbered_by_lists(blocks, movers);
  return result ? 1 : 0;
}

}  // namespace

int main() {
  std::printf("Word text converters (one thread; cpu is this process's)\n");
  for (std::size_t n : {500000u, 1000000u})
    measure("runs through run_in, 50 styles", n, 500, runs_through_run_in);
  for (std::size_t n : {50000u, 100000u})
    measure("numbered paragraphs through Numbering::next", n, 100, numbered_paragraphs);
  for (std::size_t n : {2500u, 5000u})
    measure("bookmarks in one paragraph", n, 50, bookmarked_paragraph);
  for (std::size_t n : {2500u, 5000u})
    measure("headings (x4 candidates), budget spent", n, 200, heading_simulation);
  return 0;
}

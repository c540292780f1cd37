// Headers and footers: the document's and each section's, blank ones for
// hidden sections, and the plain-text header and footer of a document
// without furniture of its own.
#include <algorithm>
#include <set>

#include "docx_export/state.h"
#include "docx_keep/properties.h"

namespace orvel_docx::docx_export {

namespace {

// One kind of header or footer: its name in the model, the document-level file and relationship
// id, and Word's reference type.
struct Role {
  std::string_view role, file, id, type;
};
// The files here use numbers 1 to 3; furniture_of takes 9 for hidden sections and 10 upwards for
// sections' own parts. The ids rId3 and rId4 are also used for the plain header and footer.
constexpr Role kRoles[] = {
    {"header", "header1.xml", "rId3", "default"},
    {"footer", "footer1.xml", "rId4", "default"},
    {"headerFirst", "header2.xml", "rIdHF", "first"},
    {"footerFirst", "footer2.xml", "rIdFF", "first"},
    {"headerEven", "header3.xml", "rIdHE", "even"},
    {"footerEven", "footer3.xml", "rIdFE", "even"},
};

// Tests the prefix, so "headerFirst" and "headerEven" count too; callers treat any other role as a
// footer.
bool is_header(std::string_view role) { return role.starts_with("header"); }

// The first entry with the role wins. The pointer refers into the list, so it lasts only while the
// list is unchanged.
const model::Furniture* find(const std::vector<model::Furniture>& list, std::string_view role) {
  for (const auto& f : list)
    if (f.role == role) return &f;
  return nullptr;
}

// The shared look of the plain header and footer; footer_xml also calls it with no text just to
// get matching run properties for the page number.
model::Run furniture_run(std::string_view text) {
  model::Run r;
  r.text = text;
  r.font = "Segoe UI";
  r.color = "7A8291";
  r.size_pt = 8.5f;
  return r;
}

// The role decides only between the header and footer element; "headerFirst" with type "first"
// gives a headerReference.
std::string reference(std::string_view role, std::string_view type, std::string_view id) {
  const std::string kind = is_header(role) ? "header" : "footer";
  return "<w:" + kind + R"(Reference w:type=")" + std::string(type) + R"(" r:id=")" +
         std::string(id) + R"("/>)";
}

// (part text, relationships text)
std::pair<std::string, std::string> part_xml(WriteState& ws, std::string_view kind,
                                             const std::vector<model::Block>& blocks,
                                             std::int64_t width) {
  // Centre and right stops for paragraphs without tabs of their own: a width of 9026 gives 4513
  // and 9026.
  const std::string default_tabs =
      R"(<w:tabs><w:tab w:val="center" w:pos=")" + std::to_string(width / 2) +
      R"("/><w:tab w:val="right" w:pos=")" + std::to_string(width) + R"("/></w:tabs>)";
  std::string body;
  // Relationship ids count within one part, so pictures and links are collected here and returned
  // beside the part's text.
  Rels rels;
  // A floating or anchored kept drawing waits for the next paragraph.
  std::string held;
  for (const auto& b : blocks) {
    if (b.kind == "p") {
      // The children of paragraph properties have a fixed order in the format, which is why kept
      // properties are slotted in by small groups between the computed ones. Moving a group breaks
      // that order.
      body += "<w:p><w:pPr>" + docx_keep::xml(b.kept, 1, {"framePr"});
      const std::string tabs = tabs_xml(b.tabs);
      body += tabs.empty() ? default_tabs : tabs;
      body += docx_keep::xml(b.kept, 1,
                             {"suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct",
                              "topLinePunct", "autoSpaceDE", "autoSpaceDN"});
      if (b.rtl) body += "<w:bidi/>";
      // The space around the paragraph as read, none after by default.
      const std::optional<float> after =
          b.space_after_pt && *b.space_after_pt >= 0 && *b.space_after_pt <= 200 ? *b.space_after_pt
                                                                                 : 0.0f;
      // A space after of -1 or 250 points, or none given, arrives here as 0.
      body += docx_keep::xml(b.kept, 1, {"adjustRightInd", "snapToGrid"}) +
              spacing_of(ws, b.space_before_pt, after, "", {}) +
              docx_keep::xml(b.kept, 1, {"mirrorIndents"}) + align_xml(b.align) +
              docx_keep::xml(b.kept, 1, {"textAlignment"}) +
              docx_keep::xml(b.kept, 1, {"cnfStyle"}) + "</w:pPr>" + held;
      // Emptied once written, so a waiting drawing appears in one paragraph and not in the
      // following ones too.
      held.clear();
      for (const auto& run : b.runs) {
        if (run.picture) {
          body += picture_run(ws, run, rels, width);
          continue;
        }
        // A link of a header or footer is one of the part's own.
        std::optional<std::string> rid;
        // A link that link_ok turns down leaves rid empty, and the text is written without a link.
        if (!run.link.empty() && link_ok(run.link))
          rid = rels.add(hyperlink_type(), link_target(run.link), true);
        // A run with a field is written whole even if its text has a tab, as splitting it would
        // write the field once for each piece.
        if (run.text.find('\t') == std::string::npos || !run.field.empty()) {
          body += run_xml(ws, run, rid);
          continue;
        }
        const std::string p = run_props(run);
        std::size_t start = 0;
        // Turns "Left\tRight" into a text run, a tab run and a text run. Empty pieces write
        // nothing, but their tabs stay, so alignment holds. Every piece copies the run's
        // formatting and shares its link.
        for (;;) {
          const std::size_t tab = run.text.find('\t', start);
          const std::string piece = run.text.substr(start, tab - start);
          if (!piece.empty()) {
            model::Run copy = run;
            copy.text = piece;
            body += run_xml(ws, copy, rid);
          }
          if (tab == std::string::npos) break;
          body += "<w:r>" + p + "<w:tab/></w:r>";
          start = tab + 1;
        }
      }
      body += "</w:p>";
    } else if (b.kind == "shape") {
      // A shape that neither floats nor is anchored gets its own paragraph here; the others join
      // held.
      const std::string run = shape_run(ws, b, rels);
      if (shape_floats(ws, b) || shape_anchored(ws, b))
        held += run;
      else if (!run.empty())
        body += "<w:p>" + run + "</w:p>";
    } else if (b.kind == "image" || b.kind == "chart") {
      const std::string run = image_block_run(ws, b, b.wrap, width, rels);
      if (!run.empty()) body += "<w:p>" + run + "</w:p>";
    } else if (b.kind == "table") {
      // Written as a table of the body is, without touching the body's
      // writing state.
      const bool top = ws.top_level, after = ws.paragraph_after_table;
      body += table_xml(ws, b, rels, width);
      ws.top_level = top;
      ws.paragraph_after_table = after;
    }
  }
  // Drawings with no paragraph after them would be lost without this closing one.
  if (!held.empty()) body += "<w:p>" + held + "</w:p>";
  // A header or footer part needs at least one block, so an empty one gets an empty paragraph.
  if (body.empty()) body = "<w:p/>";
  std::string part(kXmlDecl);
  part += "<w:" + std::string(kind);
  part += kMainNs;
  part += ">" + body + "</w:" + std::string(kind) + ">";
  return {part, rels.xml()};
}

}  // namespace

std::string header_xml(WriteState& ws, std::string_view text) {
  std::string out(kXmlDecl);
  out += "<w:hdr";
  out += kMainNs;
  out +=
      R"(><w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="4" w:space="4" w:color="D8DEE9"/></w:pBdr><w:spacing w:after="0"/></w:pPr>)";
  out += run_xml(ws, furniture_run(text), std::nullopt) + "</w:p></w:hdr>";
  return out;
}

// With text and numbers, a tab carries the number to the right stop at 9026. Numbers alone use
// right alignment instead, and with neither the paragraph is empty. The stored result "1" stands
// until Word lays out the page.
std::string footer_xml(WriteState& ws, std::string_view text, bool page_numbers) {
  const std::string p = run_props(furniture_run(""));
  const std::string field = "<w:r>" + p + R"(<w:fldChar w:fldCharType="begin"/></w:r><w:r>)" + p +
                            R"(<w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r>)" +
                            p + R"(<w:fldChar w:fldCharType="separate"/></w:r><w:r>)" + p +
                            R"(<w:t xml:space="preserve">1</w:t></w:r><w:r>)" + p +
                            R"(<w:fldChar w:fldCharType="end"/></w:r>)";
  std::string body;
  if (!text.empty()) {
    body = run_xml(ws, furniture_run(text), std::nullopt);
    if (page_numbers) body += "<w:r>" + p + "<w:tab/></w:r>" + field;
  } else if (page_numbers) {
    body = field;
  }
  std::string out(kXmlDecl);
  out += "<w:ftr";
  out += kMainNs;
  out +=
      R"(><w:p><w:pPr><w:tabs><w:tab w:val="right" w:pos="9026"/></w:tabs><w:spacing w:after="0"/><w:jc w:val=")" +
      std::string(text.empty() ? "right" : "left") + R"("/></w:pPr>)" + body + "</w:p></w:ftr>";
  return out;
}

// Builds the parts, their relationships and the references to them. work.section_furniture is
// indexed by section number, so it must have an entry for each of d.sections.
Furniture furniture_of(WriteState& ws, const model::Document& d, const Work& work,
                       std::int64_t width) {
  Furniture out;
  std::string headers, footers;
  // Adds a relationships entry only for a part that uses one.
  auto add_part = [&](std::string_view role, std::string file,
                      const std::vector<model::Block>& blocks) {
    auto [part, rels] = part_xml(ws, is_header(role) ? "hdr" : "ftr", blocks, width);
    out.parts.emplace_back(file, std::move(part));
    if (!rels.empty()) out.rels.emplace_back(file, std::move(rels));
  };
  // A role a section has its own part for (or blanks) is the document's
  // too, empty where the document has none: a later section showing the
  // document's would otherwise inherit the earlier section's part in Word.
  // A hidden section blanks every role, so the section after it names each.
  auto section_role = [&](std::string_view role) {
    for (std::size_t i = 0; i < d.sections.size(); ++i)
      if (d.sections[i].hidden || find(work.section_furniture[i], role)) return true;
    return false;
  };
  // One lasting empty list, so that blank roles can be passed by reference like filled ones.
  static const std::vector<model::Block> kNone;
  std::set<std::string_view> document_roles;
  for (const Role& r : kRoles) {
    const model::Furniture* f = find(work.furniture, r.role);
    // If the document has just a header and a section has its own "footerFirst", the document gets
    // a blank "footerFirst" as well. A document without furniture skips this filling in.
    if (!f && (d.furniture.empty() || !section_role(r.role))) continue;
    add_part(r.role, std::string(r.file), f ? f->blocks : kNone);
    // A blank role no section has a part of its own for.
    const bool own = std::any_of(work.section_furniture.begin(), work.section_furniture.end(),
                                 [&](const auto& list) { return find(list, r.role) != nullptr; });
    if ((!f || f->blocks.empty()) && !own) out.blank_ids.insert(std::string(r.id));
    document_roles.insert(r.role);
    out.document_rels.push_back(
        {std::string(r.id), is_header(r.role) ? "header" : "footer", std::string(r.file)});
    (is_header(r.role) ? headers : footers) += reference(r.role, r.type, r.id);
  }
  out.document_refs = headers + footers;
  // An ordinary header or footer held blank was named blank by the file it
  // came from (a file read back holds one only where named): such a file
  // names its blank parts, so they stay named.
  for (std::string_view role : {"header", "footer"})
    if (const model::Furniture* f = find(work.furniture, role); f && f->blocks.empty())
      out.blank_ids.clear();

  if (std::any_of(d.sections.begin(), d.sections.end(),
                  [](const model::Section& s) { return s.hidden; })) {
    // One blank pair serves all hidden sections: the loops below point the default, first and even
    // types at the same two ids.
    add_part("header", "header9.xml", {});
    add_part("footer", "footer9.xml", {});
    out.document_rels.push_back({"rIdHN", "header", "header9.xml"});
    out.document_rels.push_back({"rIdFN", "footer", "footer9.xml"});
    for (auto t : {"default", "first", "even"}) out.hidden_refs += reference("header", t, "rIdHN");
    for (auto t : {"default", "first", "even"}) out.hidden_refs += reference("footer", t, "rIdFN");
  }

  // Counts across all sections and both kinds, so no file or id repeats: a first section's header
  // and footer become header10.xml with rIdS1 and footer11.xml with rIdS2.
  std::uint32_t k = 0;
  for (std::size_t i = 0; i < d.sections.size(); ++i) {
    const model::Section& s = d.sections[i];
    const auto& own_furniture = work.section_furniture[i];
    if (own_furniture.empty() || s.hidden) continue;
    std::string h, f;
    // Roles the section lacks are pointed at the document's part explicitly, because in Word a
    // missing reference inherits from the section before.
    for (const Role& r : kRoles) {
      if (const model::Furniture* own = find(own_furniture, r.role)) {
        ++k;
        const std::string file =
            std::string(is_header(r.role) ? "header" : "footer") + std::to_string(k + 9) + ".xml";
        const std::string id = "rIdS" + std::to_string(k);
        add_part(r.role, file, own->blocks);
        out.document_rels.push_back({id, is_header(r.role) ? "header" : "footer", file});
        (is_header(r.role) ? h : f) += reference(r.role, r.type, id);
      } else if (document_roles.contains(r.role)) {
        (is_header(r.role) ? h : f) += reference(r.role, r.type, r.id);
      }
    }
    out.section_refs[s.id] = h + f;
  }

  // Only the references and flags are set here, not the parts. Page numbers alone are enough to
  // call for a footer.
  if (d.furniture.empty()) {
    if (!d.header.empty()) {
      out.document_refs += R"(<w:headerReference w:type="default" r:id="rId3"/>)";
      out.plain_header = true;
    }
    if (!d.footer.empty() || d.page_numbers) {
      out.document_refs += R"(<w:footerReference w:type="default" r:id="rId4"/>)";
      out.plain_footer = true;
    }
  }
  return out;
}

}  // namespace orvel_docx::docx_export

// Footnotes and endnotes: numbered in the order of the document's notes,
// the body's references renumbered to match, and the two note parts.
#include <algorithm>

#include "docx_export/state.h"

namespace orvel_docx::docx_export {

Notes number_notes(const std::vector<model::Note>& notes) {
  Notes out;
  for (const auto& note : notes) {
    auto& list = note.kind == "foot" ? out.foot : out.end;
    const auto n = static_cast<std::uint32_t>(list.size() + 1);
    list.emplace_back(n, &note);
    out.refs[note.id] = (note.kind == "foot" ? "f:" : "e:") + std::to_string(n);
  }
  return out;
}

void renote(Work& work, const Notes& notes) {
  each_run_list(work, [&](std::vector<model::Run>& runs, int, Place place) {
    // A note inside a note is dropped when the notes are written.
    if (place == Place::note) return;
    std::erase_if(runs, [&](model::Run& r) {
      if (r.note_id.empty()) return false;
      if (place == Place::furniture) return true;
      const auto it = notes.refs.find(r.note_id);
      if (it == notes.refs.end()) return true;
      r.note_id = it->second;
      return false;
    });
  });
}

std::string notes_xml(WriteState& ws, std::string_view kind,
                      const std::vector<std::pair<std::uint32_t, const model::Note*>>& notes,
                      Rels& rels, std::int64_t max_width) {
  const bool foot = kind == "foot";
  const std::string root = foot ? "w:footnotes" : "w:endnotes",
                    note = foot ? "w:footnote" : "w:endnote";
  const std::string style = foot ? "FootnoteText" : "EndnoteText";
  const std::string ref_style = foot ? "FootnoteReference" : "EndnoteReference";
  const std::string mark = foot ? "w:footnoteRef" : "w:endnoteRef";
  std::string out(kXmlDecl);
  out += "<" + root;
  out += kMainNs;
  out += ">";
  const std::string spacing =
      R"(<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>)";
  out += "<" + note + R"( w:type="separator" w:id="-1"><w:p>)" + spacing +
         "<w:r><w:separator/></w:r></w:p></" + note + ">";
  out += "<" + note + R"( w:type="continuationSeparator" w:id="0"><w:p>)" + spacing +
         "<w:r><w:continuationSeparator/></w:r></w:p></" + note + ">";
  for (const auto& [n, nt] : notes) {
    out += "<" + note + R"( w:id=")" + std::to_string(n) + R"(">)";
    std::vector<std::vector<const model::Run*>> paragraphs(1);
    for (const auto& r : nt->runs) {
      if (r.br)
        paragraphs.emplace_back();
      else
        paragraphs.back().push_back(&r);
    }
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      out += R"(<w:p><w:pPr><w:pStyle w:val=")" + style + R"("/></w:pPr>)";
      // The mark, then a space of its own run: a note's text that begins
      // with a space (as one read from Word does, its space run joined to
      // the text) gives up that space, so that saves do not pile them up.
      const model::Run* first = nullptr;
      if (i == 0) {
        out += R"(<w:r><w:rPr><w:rStyle w:val=")" + ref_style + R"("/></w:rPr><)" + mark +
               R"(/></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r>)";
        const auto it = std::find_if(paragraphs[0].begin(), paragraphs[0].end(),
                                     [](const model::Run* r) { return !r->text.empty(); });
        if (it != paragraphs[0].end() && (*it)->text.starts_with(' ')) first = *it;
      }
      for (const auto* r : paragraphs[i]) {
        // A note inside a note has nowhere to go in Word: its mark is dropped.
        if (!r->note_id.empty()) continue;
        if (r->picture) {
          out += picture_run(ws, *r, rels, max_width);
          continue;
        }
        std::optional<std::string> rid;
        if (!r->link.empty() && link_ok(r->link))
          rid = rels.add(hyperlink_type(), link_target(r->link), true);
        if (r != first) {
          out += run_xml(ws, *r, rid);
          continue;
        }
        model::Run rest = *r;
        rest.text.erase(0, 1);
        if (!rest.text.empty()) out += run_xml(ws, rest, rid);
      }
      out += "</w:p>";
    }
    out += "</" + note + ">";
  }
  out += "</" + root + ">";
  return out;
}

}  // namespace orvel_docx::docx_export

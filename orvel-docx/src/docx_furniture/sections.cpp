#include "docx_furniture/sections.h"

#include <algorithm>
#include <array>
#include <set>

#include "docx_common/attributes.h"
#include "docx_model/chars.h"
#include "docx_styles/props.h"
#include "docx_text/paragraph_block.h"
#include "docx_text/runs.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace {

// Every run of a part's blocks, those of its tables' cells among them, in
// order.
template <typename Fn>
void each_run(const std::vector<docx_model::Block>& blocks, const Fn& fn) {
  for (const docx_model::Block& block : blocks) {
    for (const docx_model::Run& run : block.runs) fn(run);
    for (const auto* rows : {&block.head, &block.rows})
      for (const auto& row : *rows)
        for (const docx_model::Cell& cell : row) {
          for (const docx_model::Run& run : cell.runs) fn(run);
          each_run(cell.blocks, fn);
        }
  }
}

using docx_model::Block;
using docx_model::Furniture;
using Blocks = std::vector<Block>;
using RoleMap = std::map<std::string, std::string, std::less<>>;  // role to relationship id

constexpr std::size_t kCoverBlocks = 4;
constexpr std::size_t kCoverChars = 1'499;

bool unshowable(std::string_view mime) {
  return mime == "image/tiff" || mime == "image/x-emf" || mime == "image/x-wmf" ||
         mime == "image/vnd.ms-photo";
}

bool starts_page(std::string_view break_type) {
  return break_type.empty() || break_type == "nextPage" || break_type == "evenPage" ||
         break_type == "oddPage";
}

bool is_first_role(std::string_view role) { return role.ends_with("First"); }
bool is_even_role(std::string_view role) { return role.ends_with("Even"); }

std::string section_id(std::size_t index) { return "ws" + std::to_string(index); }

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += docx_model::chars::at(text, i).length) ++n;
  return n;
}

// The import's one pass over its sections: the reference maps, the part
// cache and the counts.
class Assembly {
 public:
  Assembly(const FurnitureInputs& in, docx_model::Document& doc) : in_(in), doc_(doc) {}

  SectionFurniture run() {
    const auto& sections = in_.sections;
    doc_.different_odd_even = odd_and_even(in_.settings);
    if (sections.empty()) return std::move(out_);
    odd_even_ = doc_.different_odd_even;
    if (sections[0].page) doc_.page = *sections[0].page;
    reference_maps();
    const std::vector<std::size_t> counts = blocks_per_section();
    cover_ = counts[0] < kCoverBlocks || first_is_short();
    // The first section's parts are the document's whenever they show
    // something, so that no section's parts are lost, and when it is longer
    // than a cover, so that none of its pages shows another section's. A
    // short cover whose header and footer show nothing takes the largest
    // section's, its one page blanked.
    main_ = has_furniture(0) || !cover_
                ? 0
                : static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) -
                                           counts.begin());
    document_list();
    first_page();
    doc_texts_ = texts(main_);
    own_furniture();
    switched_off_parts();
    if (sections.size() >= 2) {
      for (std::size_t i = 1; i < sections.size(); ++i) section_extras(i);
    }
    if (page_field_ && !doc_.page_numbers) {
      doc_.page_numbers = true;
      out_.page_number_note = true;
    }
    write_document();
    return std::move(out_);
  }

 private:
  void reference_maps() {
    for (std::size_t i = 0; i < in_.sections.size(); ++i) {
      RoleMap map = i == 0 ? RoleMap() : maps_[i - 1];
      for (const auto& [role, id] : in_.sections[i].refs) map[role] = id;
      maps_.push_back(std::move(map));
    }
  }

  std::vector<std::size_t> blocks_per_section() const {
    const std::size_t n = in_.body.size();
    const std::size_t last = in_.sections.size() - 1;
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i <= last; ++i) {
      const std::size_t start = i == 0 ? 0 : std::min(in_.sections[i - 1].end, n);
      const std::size_t end = i == last ? n : std::min(in_.sections[i].end, n);
      counts.push_back(end > start ? end - start : 0);
    }
    return counts;
  }

  // The first section's blocks show at most 1,499 characters and hold no
  // page break.
  bool first_is_short() const {
    const std::size_t end =
        in_.sections.size() == 1 ? in_.body.size() : std::min(in_.sections[0].end, in_.body.size());
    std::size_t shown = 0;
    for (std::size_t i = 0; i < end; ++i) {
      const Block& block = in_.body[i];
      if (block.kind == "pagebreak") return false;
      shown += char_count(orvel_base::trim_white_space(block_text_shown(block, {})));
    }
    return shown <= kCoverChars;
  }

  // ---- parts -----------------------------------------------------------------

  std::optional<std::string_view> id_of(std::size_t section, std::string_view role) const {
    const auto found = maps_[section].find(role);
    if (found == maps_[section].end()) return std::nullopt;
    return std::string_view(found->second);
  }

  // The blocks of the part a relationship id names, read once an import.
  Blocks part_blocks(std::string_view id) {
    const auto rel = in_.rels.find(id);
    if (rel == in_.rels.end()) return {};
    const std::string name = part_of(rel->second);
    if (const auto cached = cache_.find(name); cached != cache_.end()) return cached->second;
    PartFurniture part = furniture_part(in_.package, name, in_.styles, in_.shapes);
    out_.text_dropped += part.text_dropped;
    out_.over_limit += part.over_limit;
    out_.long_font_names += part.long_font_names;
    page_field_ = page_field_ || part.page_field;
    for (const Block& block : part.blocks)
      if (block.kind == "image" && unshowable(block.mime)) ++out_.unshowable;
    each_run(part.blocks, [&](const docx_model::Run& run) {
      if (run.picture && unshowable(run.picture->mime)) ++out_.unshowable;
    });
    cache_.emplace(name, part.blocks);
    return std::move(part.blocks);
  }

  // A part read only to keep it aside: a page field in a drawing it drops
  // does not turn the document's page numbers on.
  Blocks aside_blocks(std::string_view id) {
    const bool before = page_field_;
    Blocks blocks = part_blocks(id);
    page_field_ = before;
    return blocks;
  }

  Blocks role_blocks(std::size_t section, std::string_view role) {
    const auto id = id_of(section, role);
    return id ? part_blocks(*id) : Blocks();
  }

  bool has_furniture(std::size_t section) {
    for (std::string_view role : {"header", "footer"}) {
      if (id_of(section, role) && !role_blocks(section, role).empty()) return true;
    }
    return false;
  }

  std::pair<std::string, std::string> texts(std::size_t section) {
    return {furniture_text(role_blocks(section, "header")),
            furniture_text(role_blocks(section, "footer"))};
  }

  // ---- the steps ---------------------------------------------------------------

  void document_list() {
    if (maps_[main_].empty()) return;
    std::vector<std::string_view> roles = {"header", "footer"};
    if (odd_even_) roles.insert(roles.end(), {"headerEven", "footerEven"});
    for (std::string_view role : roles) {
      if (id_of(main_, role)) list_.emplace_back(std::string(role), role_blocks(main_, role));
    }
  }

  void first_page() {
    doc_.different_first_page = in_.sections[0].title_page;
    if (in_.sections[0].title_page) {
      for (std::string_view role : {"headerFirst", "footerFirst"})
        list_.emplace_back(std::string(role), role_blocks(0, role));
    } else if (main_ != 0 && !has_furniture(0) && has_furniture(main_)) {
      // A cover section without furniture before the main one: the
      // document's first page shows none.
      doc_.different_first_page = true;
      list_.emplace_back("headerFirst", Blocks());
      list_.emplace_back("footerFirst", Blocks());
    }
  }

  void own_furniture() {
    for (std::size_t i = 0; i < in_.sections.size(); ++i) {
      if (i == main_) continue;
      const SectionRefs& section = in_.sections[i];
      // A section going on on the same page shows no header of its own
      // until its next page: it is never blanked, yet keeps its parts.
      const bool new_page = i == 0 || starts_page(section.break_type);
      if (!has_furniture(i) && has_furniture(main_)) {
        if (i != 0 && new_page) out_.hidden.push_back(section_id(i));
        continue;
      }
      if (i == 0) {
        if (texts(i) != doc_texts_ && !(section.title_page && cover_)) ++out_.first_not_kept;
        continue;
      }
      // A section has its own part for each role whose part is not the
      // document's; the rest it shares, as Word showed it.
      std::vector<std::string_view> roles = {"header", "footer"};
      if (section.title_page) roles.insert(roles.end(), {"headerFirst", "footerFirst"});
      if (odd_even_) roles.insert(roles.end(), {"headerEven", "footerEven"});
      std::vector<Furniture> list;
      for (std::string_view role : roles) {
        const bool shared = id_of(i, role) == document_part(role) &&
                            (!is_first_role(role) || doc_.different_first_page);
        if (!shared) list.push_back({std::string(role), role_blocks(i, role)});
      }
      if (!list.empty()) out_.by_section[section_id(i)] = std::move(list);
    }
  }

  // Parts that exist but are switched off for the document, kept (an empty
  // one too) so that they go back to Word as they came and switching them
  // on brings them back.
  void switched_off_parts() {
    std::vector<std::pair<std::string_view, std::size_t>> roles;  // role, section of its part
    if (!doc_.different_first_page) {
      roles.emplace_back("headerFirst", 0);
      roles.emplace_back("footerFirst", 0);
    }
    if (!odd_even_) {
      roles.emplace_back("headerEven", main_);
      roles.emplace_back("footerEven", main_);
    }
    for (const auto& [role, section] : roles) {
      const auto id = id_of(section, role);
      if (!id) continue;
      switched_off_.emplace_back(std::string(role), aside_blocks(*id));
    }
  }

  // The document's part of a first-page or even-page role.
  std::optional<std::string_view> document_part(std::string_view role) const {
    return id_of(is_first_role(role) ? 0 : main_, role);
  }

  void section_extras(std::size_t i) {
    const SectionRefs& section = in_.sections[i];
    const std::string id = section_id(i);
    const bool hidden = std::find(out_.hidden.begin(), out_.hidden.end(), id) != out_.hidden.end();
    std::vector<Furniture> collected;
    auto has = [&](std::string_view role) {
      return std::any_of(collected.begin(), collected.end(),
                         [&](const Furniture& f) { return f.role == role; });
    };
    for (const auto& [role, rel_id] : section.refs) {
      const bool off =
          (is_first_role(role) && !section.title_page) || (is_even_role(role) && !odd_even_);
      if (!off || hidden || document_part(role) == rel_id || has(role)) continue;
      Blocks blocks = aside_blocks(rel_id);
      if (!furniture_empty(blocks)) collected.push_back({role, std::move(blocks)});
    }
    if (section.title_page) {
      const auto own = out_.by_section.find(id);
      for (std::string_view role : {"headerFirst", "footerFirst"}) {
        const auto rel_id = id_of(i, role);
        if (!rel_id || document_part(role) == rel_id || has(role)) continue;
        if (own != out_.by_section.end() &&
            std::any_of(own->second.begin(), own->second.end(),
                        [&](const Furniture& f) { return f.role == role; }))
          continue;
        collected.push_back({std::string(role), aside_blocks(*rel_id)});
      }
    }
    if (collected.empty()) return;
    std::vector<Furniture>& list = out_.by_section[id];
    for (Furniture& f : collected) list.push_back(std::move(f));
  }

  void write_document() {
    for (auto& [role, blocks] : list_) {
      if (role == "header" || role == "footer") {
        std::string text;
        for (const std::string& piece : block_texts(blocks)) {
          if (!text.empty()) text += ' ';
          text += piece;
        }
        (role == "header" ? doc_.header : doc_.footer) = orvel_base::trim_white_space(text);
      }
      if (!blocks.empty()) {
        each_run(blocks, [&](const docx_model::Run& run) {
          if (run.field == "page") doc_.page_numbers = true;
        });
        doc_.furniture.push_back({role, std::move(blocks)});
      } else {
        // An empty part still stands for its role: it comes back as it went.
        doc_.furniture.push_back({role, Blocks()});
      }
    }
    for (auto& [role, blocks] : switched_off_) doc_.furniture.push_back({role, std::move(blocks)});
  }

  const FurnitureInputs& in_;
  docx_model::Document& doc_;
  SectionFurniture out_;
  bool odd_even_ = false;
  std::vector<RoleMap> maps_;
  std::map<std::string, Blocks, std::less<>> cache_;  // by part name
  bool page_field_ = false;
  std::size_t main_ = 0;
  bool cover_ = false;
  std::pair<std::string, std::string> doc_texts_;
  std::vector<std::pair<std::string, Blocks>> list_;          // the document's
  std::vector<std::pair<std::string, Blocks>> switched_off_;  // kept aside
};

}  // namespace

SectionFurniture furniture_sections(const FurnitureInputs& in, docx_model::Document& doc) {
  return Assembly(in, doc).run();
}

bool odd_and_even(std::optional<std::string_view> settings) {
  if (!settings) return false;
  orvel_xml::Options options;
  options.namespaces = false;
  options.check_encoding = false;
  orvel_xml::Reader reader(*settings, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return false;
    if (e.is_element() && e.depth == 1 && e.name == "w:evenAndOddHeaders")
      return docx_styles::on_off(attr(e, "w:val"));
  }
}

std::string furniture_text(const std::vector<Block>& blocks) {
  std::string all;
  each_run(blocks, [&](const docx_model::Run& run) { all += run.text; });
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < all.size();) {
    const docx_model::chars::Char c = docx_model::chars::at(all, i);
    if (orvel_base::white_space(c.code)) {
      gap = true;
    } else {
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out.append(all, i, c.length);
    }
    i += c.length;
  }
  return out;
}

bool furniture_empty(const std::vector<Block>& blocks) {
  return std::all_of(blocks.begin(), blocks.end(), [](const Block& block) {
    if (block.kind != "p" && block.kind != "pagebreak") return false;
    return std::all_of(block.runs.begin(), block.runs.end(), [](const docx_model::Run& run) {
      return blank(run.text) && run.field.empty() && !run.picture;
    });
  });
}

}  // namespace orvel_docx::docx_import

/*
 * Puts the producing program, the save time and the saver into JSON manifests, HTML text and an
 * XMP packet. HTML is searched in a lower-cased copy while the pieces are cut from the original,
 * which works only as long as both have the same offsets. stamp_html_heads picks the parts and
 * html_with_generator edits each one, finding tags with find_tag and tag_close and judging them
 * with names_generator. pdf_date also serves xmp_packet as the test of whether a creation date is
 * written.
 */
#include "meta.hpp"

#include <cctype>
#include <vector>

#include "orvel_base/text.h"
#include "orvel_xml/writer.h"

namespace orvel_container {

namespace {

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

bool is_delimiter(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/' || c == '>';
}
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The first `tag` (lower case, such as "<head") at or after `from` and
// before `end` that a delimiter follows.
std::size_t find_tag(const std::string& lower, std::string_view tag, std::size_t from,
                     std::size_t end) {
  // "<head" is found in "<header>" too, but the "e" after it is no delimiter, so the search goes
  // on. A tag cut off by the end of the text does not count.
  for (std::size_t at = lower.find(tag, from); at != std::string::npos && at < end;
       at = lower.find(tag, at + 1)) {
    const std::size_t after = at + tag.size();
    if (after < lower.size() && is_delimiter(lower[after])) return at;
  }
  return std::string::npos;
}

// The first ">" at or after `from` outside quoted attribute values.
std::size_t tag_close(std::string_view text, std::size_t from) {
  // The quote character now open, or 0. In content="a > b" the inner ">" is passed over, and a "'"
  // there closes nothing; a quote left open gives npos.
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Whether the inside of a meta tag (between "<meta" and ">") names the
// generator.
bool names_generator(std::string_view inside) {
  std::size_t i = 0;
  // Each turn reads one attribute. j looks ahead over spaces for "=", and i follows it only when a
  // value is there, so after a bare attribute the next turn starts right behind its name.
  while (i < inside.size()) {
    while (i < inside.size() && (is_space(inside[i]) || inside[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < inside.size() && !is_space(inside[i]) && inside[i] != '=' && inside[i] != '/') ++i;
    const std::string name = orvel_base::ascii_lower(inside.substr(name_start, i - name_start));
    std::size_t j = i;
    while (j < inside.size() && is_space(inside[j])) ++j;
    std::string_view value;
    bool has_value = false;
    if (j < inside.size() && inside[j] == '=') {
      ++j;
      while (j < inside.size() && is_space(inside[j])) ++j;
      has_value = true;
      if (j < inside.size() && (inside[j] == '"' || inside[j] == '\'')) {
        const char quote = inside[j];
        const std::size_t end = inside.find(quote, j + 1);
        // An unclosed quote takes the rest of the tag as its value, and i then stops at the end
        // instead of one past it.
        const std::size_t stop = end == std::string_view::npos ? inside.size() : end;
        value = inside.substr(j + 1, stop - j - 1);
        i = stop == inside.size() ? stop : stop + 1;
      } else {
        const std::size_t start = j;
        while (j < inside.size() && !is_space(inside[j])) ++j;
        value = inside.substr(start, j - start);
        i = j;
      }
    }
    // NAME=" Generator " counts; property="generator" does not.
    if (has_value && name == "name" &&
        orvel_base::ascii_lower(orvel_base::trim(value)) == "generator")
      return true;
    if (i == name_start) ++i;  // a stray "=": move on
  }
  return false;
}

bool digits(std::string_view text, std::size_t from, std::size_t count) {
  // Answers false for a range past the end, so pdf_date can ask before it knows the length.
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

void stamp_manifest(nlohmann::json& manifest, std::string_view producer,
                    const std::optional<std::string>& saved_by, std::string_view modified) {
  if (!manifest.is_object()) return;
  manifest["generator"] = std::string(producer);
  manifest["modified"] = std::string(modified);
  // Built anew, so a "by" from an earlier save does not survive a save without a saver. A blank
  // name is left out; any other is stored untrimmed.
  nlohmann::json last = nlohmann::json::object();
  if (saved_by && !orvel_base::trim(*saved_by).empty()) last["by"] = *saved_by;
  last["at"] = std::string(modified);
  manifest["lastSaved"] = std::move(last);
}

void stamp_saved(nlohmann::json& manifest, std::string_view producer,
                 const std::optional<std::string>& saved_by) {
  if (manifest.is_object()) {
    auto modified = manifest.find("modified");
    if (modified != manifest.end() && modified->is_string() &&
        !modified->get_ref<const std::string&>().empty()) {
      // A copy, because stamp_manifest overwrites "modified" and goes on reading the time
      // afterwards; a view of the stored string would dangle.
      const std::string time = modified->get<std::string>();
      stamp_manifest(manifest, producer, saved_by, time);
      return;
    }
    manifest["generator"] = std::string(producer);
    // Without a time for this save, the old entry would still describe an earlier one.
    manifest.erase("lastSaved");
  }
}

std::string html_with_generator(std::string_view html, std::string_view producer) {
  const std::string element =
      "<meta name=\"generator\" content=\"" + orvel_xml::markup_escaped(producer) + "\">";
  const std::string lower = orvel_base::ascii_lower(html);
  const std::size_t head = find_tag(lower, "<head", 0, lower.size());
  std::size_t head_end = lower.find("</head");
  if (head_end == std::string::npos) head_end = lower.size();

  // Generator elements inside the head, as [start, end) ranges.
  std::vector<std::pair<std::size_t, std::size_t>> found;
  // Without a head tag the search starts at the beginning; without a closing one it runs to the
  // end of the text.
  std::size_t from = head == std::string::npos ? 0 : head;
  for (;;) {
    const std::size_t at = find_tag(lower, "<meta", from, head_end);
    if (at == std::string::npos) break;
    const std::size_t close = tag_close(html, at + 5);
    if (close == std::string_view::npos) break;
    if (names_generator(html.substr(at + 5, close - at - 5))) found.emplace_back(at, close + 1);
    // Going on behind the closing ">" keeps the ranges ascending and apart, which the copying
    // below relies on.
    from = close + 1;
  }

  std::string out;
  out.reserve(html.size() + element.size());
  if (!found.empty()) {
    std::size_t copied = 0;
    // With ranges [10, 40) and [60, 90) the output is bytes 0 to 9, the new element, bytes 40 to
    // 59 and everything from 90.
    for (std::size_t k = 0; k < found.size(); ++k) {
      out.append(html.substr(copied, found[k].first - copied));
      if (k == 0) out += element;
      copied = found[k].second;
    }
    out.append(html.substr(copied));
    return out;
  }
  const std::size_t close =
      head == std::string::npos ? std::string_view::npos : tag_close(html, head + 5);
  // Covers both a missing head tag and one that never closes.
  if (close == std::string_view::npos) return element + std::string(html);
  out.append(html.substr(0, close + 1));
  out += element;
  out.append(html.substr(close + 1));
  return out;
}

void stamp_html_heads(std::map<std::string, std::string>& parts, std::string_view producer) {
  for (auto& [name, text] : parts) {
    if (!orvel_base::ascii_lower(name).ends_with(".html")) continue;
    // Text without a head is left alone; html_with_generator would put the element in front of it.
    if (orvel_base::ascii_lower(text).find("<head") == std::string::npos) continue;
    text = html_with_generator(text, producer);
  }
}

std::optional<std::string> pdf_date(std::string_view time) {
  // "2024-05-06T07:08:09.25+02:00" becomes "D:20240506070809+02'00'": the fraction is checked and
  // dropped. The length tests stand before the indexing they guard, so short input gives none
  // instead of reading past the end.
  const std::string_view t = orvel_base::trim(time);
  // YYYY-MM-DD
  if (!(digits(t, 0, 4) && t.size() >= 10 && t[4] == '-' && digits(t, 5, 2) && t[7] == '-' &&
        digits(t, 8, 2)))
    return std::nullopt;
  std::string out = "D:";
  out.append(t.substr(0, 4)).append(t.substr(5, 2)).append(t.substr(8, 2));
  // Past this return t has at least eleven characters, so t[10] can be read.
  if (t.size() == 10) return out;
  // T HH:MM:SS
  if (!((t[10] == 'T' || t[10] == 't') && digits(t, 11, 2) && t.size() >= 19 && t[13] == ':' &&
        digits(t, 14, 2) && t[16] == ':' && digits(t, 17, 2)))
    return std::nullopt;
  out.append(t.substr(11, 2)).append(t.substr(14, 2)).append(t.substr(17, 2));
  std::size_t i = 19;
  if (i < t.size() && t[i] == '.') {
    const std::size_t start = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == start) return std::nullopt;
  }
  // A time with no zone leaves this empty and gives none.
  const std::string_view zone = t.substr(i);
  if (zone == "Z" || zone == "z") return out + "Z";
  if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) &&
      zone[3] == ':' && digits(zone, 4, 2)) {
    out += zone[0];
    out.append(zone.substr(1, 2)).append("'").append(zone.substr(4, 2)).append("'");
    return out;
  }
  return std::nullopt;
}

std::string xml_escape(std::string_view text) { return orvel_xml::escaped(text); }

std::string xmp_packet(std::string_view producer, std::string_view creator_tool,
                       std::string_view modified, const std::optional<std::string>& created,
                       const std::optional<std::string>& title,
                       const std::optional<std::string>& author,
                       const std::optional<std::string>& saved_by) {
  std::string x;
  // The begin attribute holds U+FEFF in UTF-8, which marks the packet's encoding.
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
  x += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  // The property prefixes used below are bound here, so a property from a new namespace needs its
  // own line. The empty rdf:about stands for the document that carries the packet.
  x += "<rdf:Description rdf:about=\"\""
       " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\""
       " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
       " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
       " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
       " xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\""
       " xmlns:orvel=\"http://ns.vazovoduzed.org/orvel/1.0/\">";
  x += "<pdf:Producer>" + xml_escape(producer) + "</pdf:Producer>";
  x += "<xmp:CreatorTool>" + xml_escape(creator_tool) + "</xmp:CreatorTool>";
  x += "<xmp:ModifyDate>" + xml_escape(modified) + "</xmp:ModifyDate>";
  x += "<xmp:MetadataDate>" + xml_escape(modified) + "</xmp:MetadataDate>";
  // pdf_date only tests the shape; the text is written as it was given. A value such as
  // "yesterday" leaves the element out.
  if (present(created) && pdf_date(*created))
    x += "<xmp:CreateDate>" + xml_escape(*created) + "</xmp:CreateDate>";
  if (present(title))
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(*title) +
         "</rdf:li></rdf:Alt></dc:title>";
  if (present(author))
    x += "<dc:creator><rdf:Seq><rdf:li>" + xml_escape(*author) + "</rdf:li></rdf:Seq></dc:creator>";
  if (present(saved_by)) {
    x += "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType=\"Resource\">";
    x += "<stEvt:action>saved</stEvt:action>";
    x += "<stEvt:when>" + xml_escape(modified) + "</stEvt:when>";
    x += "<stEvt:softwareAgent>" + xml_escape(producer) + "</stEvt:softwareAgent>";
    x += "<stEvt:changed>/</stEvt:changed>";
    x += "</rdf:li></rdf:Seq></xmpMM:History>";
    x += "<orvel:lastSavedBy>" + xml_escape(*saved_by) + "</orvel:lastSavedBy>";
  }
  x += "</rdf:Description></rdf:RDF></x:xmpmeta>";
  x += "<?xpacket end=\"w\"?>";
  return x;
}

}  // namespace orvel_container

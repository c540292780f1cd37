// Pictures: the media files of the package (each distinct picture stored
// once, found again by its digest), the extension that labels them, and the
// inline and floating picture runs with their size, crop and turn.
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "docx_anchor/writer.h"
#include "docx_common/attributes.h"
#include "docx_export/state.h"
#include "docx_model/validators.h"
#include "orvel_base/base64.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

// Turns a picture's encoded data into a media file, a relationship and the drawing XML that joins
// them. Inline and floating pictures share draw, which decodes, sizes and builds the fragments
// their wrappers put in place, and it stores the bytes through add_image. WriteState carries the
// media list, its digest index, the SVG renderings and the drawing counter from one picture to the
// next, while the relationships go to whichever Rels the caller passes. keep_media_names fills the
// same list and skips names already in it, so it belongs before the first add_image.
constexpr std::string_view kImageType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view kPictureUri = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// 914400 EMU to the inch divided by 1440 twips.
constexpr std::int64_t kEmuPerTwip = 635;
// Angles are in 60000ths of a degree, so 360 degrees make 21600000.
constexpr std::int64_t kFullTurn = 21600000;

// Returns the raw SHA-256 bytes, not hexadecimal text. They serve as lookup keys and must not be
// written into XML.
std::string digest(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(out), n);
}

bool starts(std::string_view bytes, std::string_view head) { return bytes.starts_with(head); }

// The extension the bytes' own signature names, or nothing.
std::optional<std::string> signature_extension(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts(b, "\x89PNG\r\n\x1a\n"sv)) return "png";
  if (starts(b, "\xFF\xD8\xFF"sv)) return "jpeg";
  if (starts(b, "GIF87a") || starts(b, "GIF89a")) return "gif";
  // Two letters are weak evidence by themselves, so a minimum length is asked for as well.
  if (starts(b, "BM") && b.size() >= 26) return "bmp";
  // The sv suffix keeps the NUL inside the signature; a plain literal would end at it and compare
  // fewer bytes.
  if (starts(b, "II*\0"sv) || starts(b, "MM\0*"sv)) return "tiff";
  // RIFF also wraps other kinds of file, so the form name at offset 8 has to match. Testing the
  // size first keeps substr within range.
  if (b.size() >= 12 && starts(b, "RIFF") && b.substr(8, 4) == "WEBP") return "webp";
  if (starts(b, "II\xBC"sv)) return "wdp";
  // The second mark occupies bytes 40 to 43, hence the minimum of 44.
  if (b.size() >= 44 && starts(b, "\x01\0\0\0"sv) && b.substr(40, 4) == " EMF") return "emf";
  if (starts(b, "\xD7\xCD\xC6\x9A"sv)) return "wmf";
  return std::nullopt;
}

// Sizes in EMU: the model's, else a metafile's own, else 480 x 320 pixels,
// fitted to the column's width.
std::pair<std::int64_t, std::int64_t> picture_size(float width_px, float height_px,
                                                   std::string_view mime, std::string_view bytes,
                                                   std::int64_t max_width) {
  std::optional<docx_import::SizePx> natural;
  // A metafile is measured only when both sizes are missing. If just one is given, the other takes
  // its default: 600 by 0 becomes 600 by 320. The negated comparison treats NaN as missing too.
  if (!(width_px > 0) && !(height_px > 0)) natural = docx_import::metafile_size_px(mime, bytes);
  const float w = width_px > 0 ? width_px : natural ? natural->width : 480.0f;
  const float h = height_px > 0 ? height_px : natural ? natural->height : 320.0f;
  // One pixel at 96 to the inch is 9525 EMU, so 480 pixels become 4572000.
  std::int64_t cx = round_i(w * 9525.0f);
  std::int64_t cy = round_i(h * 9525.0f);
  const std::int64_t limit = max_width * kEmuPerTwip;
  // Only the width is limited, and the height follows in proportion. In a column of 9000 twips the
  // limit is 5715000; a picture of 1200 by 800 pixels starts at 11430000 by 7620000 and ends at
  // 5715000 by 3810000.
  if (cx > limit && cx > 0) {
    cy = round_i(static_cast<double>(limit) / static_cast<double>(cx) * static_cast<double>(cy));
    cx = limit;
  }
  return {cx, cy};
}

// Writes the crop whole or not at all; no value is clamped. The array's order is left, top, right,
// bottom, in thousandths of a percent, and negative values reach outside the picture.
std::string crop_xml(const std::optional<model::Crop>& crop) {
  if (!crop) return {};
  const auto& c = *crop;
  const std::int64_t l = c[0], t = c[1], r = c[2], b = c[3];
  if (l == 0 && t == 0 && r == 0 && b == 0) return {};
  if (l < -999999 || t < -999999 || r < -999999 || b < -999999) return {};
  // Opposite sides must leave some of the picture: 60000 on the left with 40000 on the right adds
  // up to 100000, so the crop is dropped.
  if (l + r > 98999 || t + b > 98999) return {};
  return R"(<a:srcRect l=")" + std::to_string(l) + R"(" t=")" + std::to_string(t) + R"(" r=")" +
         std::to_string(r) + R"(" b=")" + std::to_string(b) + R"("/>)";
}

// The picture's outline as a:ln: only a width of DrawingML's range and a
// colour of six hexadecimal digits are written.
std::string line_xml(const std::optional<model::Line>& line) {
  if (!line || line->width_emu < 1 || line->width_emu > 20116800) return {};
  if (!docx_model::hex_colour_ok(line->color)) return {};
  return R"(<a:ln w=")" + std::to_string(line->width_emu) + R"("><a:solidFill><a:srgbClr val=")" +
         line->color + R"("/></a:solidFill></a:ln>)";
}

// Brings a turn into the range from 0 up to, but not including, a full turn. The remainder keeps
// its sign in C++, so -5400000 needs the addition and becomes 16200000.
std::int64_t normal_turn(const model::Turn& turn) {
  std::int64_t r = static_cast<std::int64_t>(turn.rot) % kFullTurn;
  if (r < 0) r += kFullTurn;
  return r;
}

// Gives the extra margin a turned picture needs around its unturned frame, half of the growth on
// each side. For 4000000 by 2000000 turned by 90 degrees the bounding box is 2000000 by 4000000:
// top and bottom get 1000000, while left and right would be negative and become 0.
std::string effect_extent(const std::optional<model::Turn>& turn, std::int64_t cx,
                          std::int64_t cy) {
  const std::int64_t r = turn ? normal_turn(*turn) : 0;
  if (r == 0) return R"(<wp:effectExtent l="0" t="0" r="0" b="0"/>)";
  const double theta = static_cast<double>(r) / 60000.0 * M_PI / 180.0;
  const double s = std::fabs(std::sin(theta)), c = std::fabs(std::cos(theta));
  const double w = s * static_cast<double>(cy) + c * static_cast<double>(cx);
  const double h = c * static_cast<double>(cy) + s * static_cast<double>(cx);
  const std::string lr = std::to_string(round_i(std::max(0.0, (w - static_cast<double>(cx)) / 2)));
  const std::string tb = std::to_string(round_i(std::max(0.0, (h - static_cast<double>(cy)) / 2)));
  return R"(<wp:effectExtent l=")" + lr + R"(" t=")" + tb + R"(" r=")" + lr + R"(" b=")" + tb +
         R"("/>)";
}

// The a:blip of a picture and the file name of its main picture. An SVG is
// drawn as PNG for the main picture, which every Word reads, and kept beside
// it as Word's SVG extension.
std::pair<std::string, std::string> blip_xml(WriteState& ws, Rels& rels, std::string_view mime,
                                             std::string bytes, float width_px, float height_px) {
  auto plain = [&](std::string_view type, std::string b) {
    auto [name, id] = add_image(ws, rels, type, std::move(b));
    return std::pair(R"(<a:blip r:embed=")" + id + R"("/>)", name);
  };
  // The check uses the detected extension, not the declared type, so PNG bytes labelled as SVG
  // take the plain path.
  if (image_extension(mime, bytes) != "svg") return plain(mime, std::move(bytes));
  // The key covers the bytes alone, so an SVG is drawn once, at the size of its first use, and
  // later uses share that PNG.
  const std::string key = digest(bytes);
  auto png = ws.svg_renderings.find(key);
  if (png == ws.svg_renderings.end()) {
    auto drawn = svg_to_png(bytes, width_px, height_px);
    // Not drawable: the SVG alone, which newer readers still show.
    if (!drawn) return plain(mime, std::move(bytes));
    png = ws.svg_renderings.emplace(key, std::move(*drawn)).first;
  }
  // The rendering is passed as a copy because the cache keeps its own. This file's name is the one
  // returned, even though two files are stored.
  const auto [name, main] = add_image(ws, rels, "image/png", png->second);
  const std::string svg = add_image(ws, rels, mime, std::move(bytes)).second;
  return {
      R"(<a:blip r:embed=")" + main +
          R"("><a:extLst><a:ext uri="{96DAC541-7B7A-43D3-8B79-37D633B846F1}"><asvg:svgBlip xmlns:asvg="http://schemas.microsoft.com/office/drawing/2016/SVG/main" r:embed=")" +
          svg + R"("/></a:ext></a:extLst></a:blip>)",
      name};
}

// What the inline and floating forms have in common: the size in EMU after fitting, and two
// finished XML fragments.
struct Drawn {
  std::uint64_t id = 0;
  std::int64_t cx = 0, cy = 0;
  std::string doc_pr, graphic;
};

// Empty data and data that doesn't decode return before any state changes, so such a picture uses
// up no drawing id, media file or relationship.
std::optional<Drawn> draw(WriteState& ws, const model::Picture& p, std::int64_t max_width,
                          Rels& rels, std::string_view link) {
  if (p.data.empty()) return std::nullopt;
  auto bytes = orvel_base::base64::decode(p.data);
  if (!bytes || bytes.value().empty()) return std::nullopt;
  Drawn d;
  d.id = ++ws.drawing_id;
  // The size has to be worked out before the next statement moves the bytes away.
  std::tie(d.cx, d.cy) = picture_size(p.width_px, p.height_px, p.mime, bytes.value(), max_width);
  const auto [blip, name] =
      blip_xml(ws, rels, p.mime, std::move(bytes).value(), p.width_px, p.height_px);
  const std::string id = std::to_string(d.id);
  const std::string alt = xml_escape(p.alt);
  // The tag is left open on purpose: a link closes it with a child element, and otherwise it
  // closes itself. The link's relationship is external and so never reused by target.
  d.doc_pr = R"(<wp:docPr id=")" + id + R"(" name="Picture )" + id + R"(" descr=")" + alt + R"(")";
  // A link on the picture: clicking it in Word opens the address.
  if (!link.empty() && link_ok(link))
    d.doc_pr += R"(><a:hlinkClick r:id=")" + rels.add(hyperlink_type(), whole_link(link), true) +
                R"("/></wp:docPr>)";
  else
    d.doc_pr += "/>";
  // The schema fixes the order of the children: blip, crop, then stretch, and the outline after
  // the geometry. The extent here is the same unturned size the wrapper writes.
  d.graphic = R"(<a:graphic><a:graphicData uri=")" + std::string(kPictureUri) +
              R"("><pic:pic><pic:nvPicPr><pic:cNvPr id=")" + id + R"(" name=")" + xml_escape(name) +
              R"(" descr=")" + alt + R"("/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>)" + blip +
              crop_xml(p.crop) +
              R"(<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm)" +
              xfrm_turn(p.turn) + R"(><a:off x="0" y="0"/><a:ext cx=")" + std::to_string(d.cx) +
              R"(" cy=")" + std::to_string(d.cy) +
              R"("/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>)" + line_xml(p.line) +
              R"(</pic:spPr></pic:pic></a:graphicData></a:graphic>)";
  return d;
}

}  // namespace

// Two declared types win outright, then the bytes' signature, then the remaining declared types,
// and PNG is the last resort. Data declared as image/jpeg that begins with the PNG signature gives
// "png". SVG has no signature here, so only its declared type can yield "svg".
std::string image_extension(std::string_view mime, std::string_view bytes) {
  if (mime == "image/jpg") return "jpeg";
  if (mime == "image/bmp") return "bmp";
  if (auto own = signature_extension(bytes)) return *own;
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"image/gif", "gif"},     {"image/jpeg", "jpeg"},       {"image/webp", "webp"},
      {"image/tiff", "tiff"},   {"image/x-emf", "emf"},       {"image/x-wmf", "wmf"},
      {"image/svg+xml", "svg"}, {"image/vnd.ms-photo", "wdp"}};
  for (const auto& [type, ext] : kTypes)
    if (mime == type) return std::string(ext);
  return "png";
}

// Returns the file name and the relationship id. Bytes are stored once per package, but each Rels
// needs a relationship of its own to them.
std::pair<std::string, std::string> add_image(WriteState& ws, Rels& rels, std::string_view mime,
                                              std::string bytes) {
  const std::string ext = image_extension(mime, bytes);
  // The extension is part of the key, so equal bytes under two extensions become two files.
  const std::string key = ext + ":" + digest(bytes);
  std::string name;
  if (const auto it = ws.media_index.find(key); it != ws.media_index.end()) {
    name = ws.media[it->second].first;
  } else {
    // Past the names kept pictures hold.
    for (std::size_t n = ws.media.size() + 1;; ++n) {
      // Counting starts one past the number of files and moves on while the name is taken: with
      // two files stored, one of them called image3.png, the next PNG is image4.png.
      name = "image" + std::to_string(n) + "." + ext;
      if (std::none_of(ws.media.begin(), ws.media.end(),
                       [&](const auto& m) { return m.first == name; }))
        break;
    }
    // The size before the append is the new file's position, so the index entry has to be made
    // first.
    ws.media_index.emplace(key, ws.media.size());
    ws.media.emplace_back(name, std::move(bytes));
  }
  const std::string target = "media/" + name;
  if (auto id = rels.internal_to(target)) return {name, *id};
  return {name, rels.add(std::string(kImageType), target, false)};
}

// Takes kept media files over under their own names, so that new pictures with the same bytes
// reuse them and numbering avoids them. Files that fail a test are skipped without a report.
void keep_media_names(WriteState& ws, const std::vector<model::KeptPart>& kept) {
  static constexpr std::string_view kNamed[] = {".png", ".jpeg", ".jpg",  ".gif", ".emf",
                                                ".wmf", ".tiff", ".webp", ".svg", ".wdp"};
  for (const auto& part : kept) {
    constexpr std::string_view kMedia = "word/media/";
    if (!part.name.starts_with(kMedia) || !part.content_type.starts_with("image/")) continue;
    const std::string name = part.name.substr(kMedia.size());
    // No slash passes, so the name stays directly inside word/media. The cast matters because
    // isalnum is undefined for negative values.
    const bool plain =
        !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
        });
    if (!plain || std::none_of(std::begin(kNamed), std::end(kNamed),
                               [&](std::string_view ext) { return name.ends_with(ext); }))
      continue;
    if (std::any_of(ws.media.begin(), ws.media.end(),
                    [&](const auto& m) { return m.first == name; }))
      continue;
    auto bytes = orvel_base::base64::decode(part.data);
    if (!bytes) continue;
    // The key comes from the detected type, not the file's name: JPEG bytes kept as photo.jpg are
    // found under "jpeg". With equal bytes in two kept files both are stored, and the index keeps
    // the first. The digest must be taken before the bytes are moved.
    ws.media_index.emplace(image_extension(part.content_type, *bytes) + ":" + digest(*bytes),
                           ws.media.size());
    ws.media.emplace_back(name, std::move(bytes).value());
  }
}

// Returns attributes with a leading space, ready to follow the tag name. A turn of -5400000 with a
// horizontal flip gives rot 16200000 and flipH 1; a flip without a turn is still written.
std::string xfrm_turn(const std::optional<model::Turn>& turn) {
  if (!turn) return {};
  const std::int64_t r = normal_turn(*turn);
  if (r == 0 && !turn->flip_h && !turn->flip_v) return {};
  std::string out;
  if (r != 0) out += R"( rot=")" + std::to_string(r) + R"(")";
  if (turn->flip_h) out += R"( flipH="1")";
  if (turn->flip_v) out += R"( flipV="1")";
  return out;
}

// Tries an embedded object first, then a kept chart, and draws a plain picture only when neither
// applies. An empty string means nothing could be drawn, which picture_run depends on.
std::string picture_xml(WriteState& ws, const model::Picture& picture, std::int64_t max_width,
                        Rels& rels, std::string_view link) {
  if (auto object = object_run(ws, picture, rels)) return std::move(*object);
  if (auto chart = kept_chart_run(ws, picture, max_width, rels)) return std::move(*chart);
  auto d = draw(ws, picture, max_width, rels, link);
  if (!d) return {};
  const std::string cx = std::to_string(d->cx), cy = std::to_string(d->cy);
  return R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx=")" +
         cx + R"(" cy=")" + cy + R"("/>)" + effect_extent(picture.turn, d->cx, d->cy) + d->doc_pr +
         d->graphic + "</wp:inline></w:drawing></w:r>";
}

std::string anchored_picture_xml(WriteState& ws, const model::Block& block, const model::Wrap& wrap,
                                 std::int64_t max_width, Rels& rels) {
  auto d = draw(ws, model::picture_of(block), max_width, rels, block.link);
  if (!d) return {};
  // The fitted size goes back from EMU to pixels for the anchor writer: 4572000 becomes 480.
  return "<w:r><w:drawing>" +
         docx_anchor::anchor_xml(wrap, d->doc_pr, d->graphic, static_cast<double>(d->cx) / 9525.0,
                                 static_cast<double>(d->cy) / 9525.0) +
         "</w:drawing></w:r>";
}

// The run must hold a picture, since it is dereferenced without a test. Comment marks are placed
// around the finished run, the range starts before it and the ends after it.
std::string picture_run(WriteState& ws, const model::Run& run, Rels& rels, std::int64_t max_width) {
  std::string out = picture_xml(ws, *run.picture, max_width, rels, run.link);
  if (out.empty()) {
    // A picture left out of an opened Word file's run (an empty stand-in)
    // is no loss of ours.
    if (!run.picture->data.empty()) ws.lose("picture");
    return {};
  }
  auto [before, after] = comment_marks(ws, run);
  return before + out + after;
}

}  // namespace orvel_docx::docx_export

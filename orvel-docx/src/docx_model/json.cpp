/*
 * Reads and writes the model's records as JSON by passing each call to orvel_base::record, which
 * works from the tables in declarations.h. The template bodies are here and not in a header, so
 * other code can link only to the records that the macro list instantiates. roundtrip chooses a
 * record type by name at run time and sends a text through read_text and then write.
 */
#include "docx_model/json.h"

#include <unordered_map>

#include "docx_model/declarations.h"

namespace orvel_docx::docx_model {

namespace rec = orvel_base::record;

namespace {

// Both readers get the same kDepthLimit, so a parsed value and a text are held to one limit.
constexpr rec::Limits kLimits{kDepthLimit, kWhat};
constexpr rec::TextLimits kTextLimits{kDepthLimit, kWhat, false};

}  // namespace

// value is a non-const reference, so callers should not count on it being unchanged afterwards.
template <class R>
orvel_base::Result<R> read(Json& value) {
  return rec::read<R>(value, kLimits);
}

template <class R>
orvel_base::Result<R> read_text(std::string_view text) {
  return rec::read_text<R>(text, kTextLimits);
}

template <class R>
std::string write(const R& record) {
  return rec::write(record);
}

template <class R>
const std::string& expecting() {
  return rec::expecting<R>();
}

std::string write_handover(const Document& doc) {
  // Built on the first call and kept, since the record shapes depend on types and not on doc. Each
  // call copies it, appends the document and closes the outer object that this text opens.
  static const std::string head = [] {
    return "{\"records\":" + rec::shape<Document>().dump() + ",\"root\":\"Document\",\"model\":";
  }();
  std::string out = head;
  rec::write_compact(out, doc);
  out += '}';
  return out;
}

// A new record needs a line in this list for its four functions to link elsewhere, and an entry in
// kTrips for roundtrip to find it.
#define ORVEL_MODEL_RECORD(R)                                    \
  template orvel_base::Result<R> read<R>(Json&);                 \
  template orvel_base::Result<R> read_text<R>(std::string_view); \
  template std::string write<R>(const R&);                       \
  template const std::string& expecting<R>();

ORVEL_MODEL_RECORD(Locator)
ORVEL_MODEL_RECORD(Turn)
ORVEL_MODEL_RECORD(Picture)
ORVEL_MODEL_RECORD(Run)
ORVEL_MODEL_RECORD(TabStop)
ORVEL_MODEL_RECORD(SdtLayer)
ORVEL_MODEL_RECORD(TocLine)
ORVEL_MODEL_RECORD(PageBox)
ORVEL_MODEL_RECORD(Item)
ORVEL_MODEL_RECORD(Cell)
ORVEL_MODEL_RECORD(ShapeRel)
ORVEL_MODEL_RECORD(KeptPart)
ORVEL_MODEL_RECORD(KeptRel)
ORVEL_MODEL_RECORD(Shape)
ORVEL_MODEL_RECORD(Chart)
ORVEL_MODEL_RECORD(Change)
ORVEL_MODEL_RECORD(Reply)
ORVEL_MODEL_RECORD(Thread)
ORVEL_MODEL_RECORD(SectionDirection)
ORVEL_MODEL_RECORD(LineNumbers)
ORVEL_MODEL_RECORD(Page)
ORVEL_MODEL_RECORD(Furniture)
ORVEL_MODEL_RECORD(Section)
ORVEL_MODEL_RECORD(Note)
ORVEL_MODEL_RECORD(StyleLook)
ORVEL_MODEL_RECORD(HeadingLevel)
ORVEL_MODEL_RECORD(Protection)
ORVEL_MODEL_RECORD(KeptSettings)
ORVEL_MODEL_RECORD(Block)
ORVEL_MODEL_RECORD(Document)
ORVEL_MODEL_RECORD(Wrap)
ORVEL_MODEL_RECORD(Pos)

#undef ORVEL_MODEL_RECORD

namespace {

template <class R>
orvel_base::Result<std::string> trip(std::string_view text) {
  auto r = read_text<R>(text);
  // The reader's error is passed on as it is, and nothing is written.
  if (!r) return orvel_base::fail(r.error());
  return write(r.value());
}

}  // namespace

orvel_base::Result<std::string> roundtrip(std::string_view record, std::string_view text) {
  using Trip = orvel_base::Result<std::string> (*)(std::string_view);
  // The keys are views of string literals, which last as long as the program. Lookup is exact:
  // "Run" is found, while "run" ends in the error below.
  static const std::unordered_map<std::string_view, Trip> kTrips = {
      {"Locator", &trip<Locator>},
      {"Turn", &trip<Turn>},
      {"Picture", &trip<Picture>},
      {"Run", &trip<Run>},
      {"TabStop", &trip<TabStop>},
      {"SdtLayer", &trip<SdtLayer>},
      {"TocLine", &trip<TocLine>},
      {"PageBox", &trip<PageBox>},
      {"Item", &trip<Item>},
      {"Cell", &trip<Cell>},
      {"ShapeRel", &trip<ShapeRel>},
      {"KeptPart", &trip<KeptPart>},
      {"KeptRel", &trip<KeptRel>},
      {"Shape", &trip<Shape>},
      {"Chart", &trip<Chart>},
      {"Change", &trip<Change>},
      {"Reply", &trip<Reply>},
      {"Thread", &trip<Thread>},
      {"SectionDirection", &trip<SectionDirection>},
      {"LineNumbers", &trip<LineNumbers>},
      {"Page", &trip<Page>},
      {"Furniture", &trip<Furniture>},
      {"Section", &trip<Section>},
      {"Note", &trip<Note>},
      {"StyleLook", &trip<StyleLook>},
      {"HeadingLevel", &trip<HeadingLevel>},
      {"Protection", &trip<Protection>},
      {"KeptSettings", &trip<KeptSettings>},
      {"Block", &trip<Block>},
      {"Document", &trip<Document>},
      {"Wrap", &trip<Wrap>},
      {"Pos", &trip<Pos>},
  };
  auto it = kTrips.find(record);
  if (it == kTrips.end())
    return orvel_base::fail("there is no record named " + std::string(record));
  return it->second(text);
}

}  // namespace orvel_docx::docx_model

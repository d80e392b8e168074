/*
 * Rebuilds what a page draws inside a clean qpdf document by walking down from the page's
 * resources and copying, for each kind of object, only the keys keys_of lists, each value under
 * the kind given beside its key. copy dispatches on kind and memoizes indirect objects, fill walks
 * a kind's keys, and pruned_resources keeps only the resource names a content stream uses.
 * copy_color_space and to_unicode handle values whose shape or use decides what survives.
 * page_form is the entry point: it resets the per-page object budget, while memo_ lives as long as
 * the copier, so objects several pages draw are made once.
 */
#include "copy/allowlist_copy.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "copy/to_unicode.h"
#include "core/panic.h"

namespace qm::copy {

namespace {

using Kind = AllowListCopier::Kind;
using KeyList = std::vector<std::pair<const char*, Kind>>;

// Nesting of direct objects beyond this is not a drawing: it is treated as damage.
constexpr int kDepthLimit = 64;
// Objects made for one page; objects that draw each other many times over without being
// shared would otherwise multiply without end.
constexpr std::size_t kObjectBudget = 200'000;

// Each entry pairs a key that kind may keep with the kind its value is copied as: under Font,
// /FontDescriptor is copied as a FontDescriptor with its own key list. Kinds absent here (Plain,
// ColorSpace, Colorants, CharProcs) get the empty list. Colorants entries are copied in fill
// itself, and a CharProcs dictionary reached this way comes out empty, because Type 3 procedures
// go through fill_type3. The map is built once, on the first call.
const KeyList& keys_of(Kind kind) {
  static const std::map<Kind, KeyList> table = {
      {Kind::Form,
       {{"/Type", Kind::Plain},
        {"/Subtype", Kind::Plain},
        {"/FormType", Kind::Plain},
        {"/BBox", Kind::Plain},
        {"/Matrix", Kind::Plain},
        {"/Group", Kind::Group}}},
      {Kind::Image,
       {{"/Type", Kind::Plain},
        {"/Subtype", Kind::Plain},
        {"/Width", Kind::Plain},
        {"/Height", Kind::Plain},
        {"/BitsPerComponent", Kind::Plain},
        {"/Decode", Kind::Plain},
        {"/ImageMask", Kind::Plain},
        {"/Interpolate", Kind::Plain},
        {"/Intent", Kind::Plain},
        {"/SMaskInData", Kind::Plain},
        {"/Matte", Kind::Plain},
        {"/ColorSpace", Kind::ColorSpace},
        {"/Mask", Kind::Image},
        {"/SMask", Kind::Image}}},
      {Kind::Font,
       {{"/Type", Kind::Plain},
        {"/Subtype", Kind::Plain},
        {"/BaseFont", Kind::Plain},
        {"/FirstChar", Kind::Plain},
        {"/LastChar", Kind::Plain},
        {"/Widths", Kind::Plain},
        {"/DW", Kind::Plain},
        {"/W", Kind::Plain},
        {"/DW2", Kind::Plain},
        {"/W2", Kind::Plain},
        {"/FontBBox", Kind::Plain},
        {"/FontMatrix", Kind::Plain},
        {"/FontDescriptor", Kind::FontDescriptor},
        {"/Encoding", Kind::Encoding},
        {"/ToUnicode", Kind::Encoding},
        {"/DescendantFonts", Kind::Font},
        {"/CIDSystemInfo", Kind::CIDSystemInfo},
        {"/CIDToGIDMap", Kind::RawStream},
        {"/CharProcs", Kind::CharProcs}}},
      {Kind::FontDescriptor,
       {{"/Type", Kind::Plain},          {"/FontName", Kind::Plain},       {"/FontFamily", Kind::Plain},
        {"/FontStretch", Kind::Plain},   {"/FontWeight", Kind::Plain},     {"/Flags", Kind::Plain},
        {"/FontBBox", Kind::Plain},      {"/ItalicAngle", Kind::Plain},    {"/Ascent", Kind::Plain},
        {"/Descent", Kind::Plain},       {"/Leading", Kind::Plain},        {"/CapHeight", Kind::Plain},
        {"/XHeight", Kind::Plain},       {"/StemV", Kind::Plain},          {"/StemH", Kind::Plain},
        {"/AvgWidth", Kind::Plain},      {"/MaxWidth", Kind::Plain},       {"/MissingWidth", Kind::Plain},
        {"/FontFile", Kind::FontStream}, {"/FontFile2", Kind::FontStream}, {"/FontFile3", Kind::FontStream},
        {"/CIDSet", Kind::RawStream}}},
      {Kind::FontStream,
       {{"/Length1", Kind::Plain}, {"/Length2", Kind::Plain}, {"/Length3", Kind::Plain}, {"/Subtype", Kind::Plain}}},
      {Kind::Encoding,
       {{"/Type", Kind::Plain},
        {"/BaseEncoding", Kind::Plain},
        {"/Differences", Kind::Plain},
        {"/CMapName", Kind::Plain},
        {"/WMode", Kind::Plain},
        {"/CIDSystemInfo", Kind::CIDSystemInfo},
        {"/UseCMap", Kind::Encoding}}},
      {Kind::CIDSystemInfo, {{"/Registry", Kind::Plain}, {"/Ordering", Kind::Plain}, {"/Supplement", Kind::Plain}}},
      {Kind::IccProfile, {{"/N", Kind::Plain}, {"/Range", Kind::Plain}, {"/Alternate", Kind::ColorSpace}}},
      {Kind::Function,
       {{"/FunctionType", Kind::Plain},
        {"/Domain", Kind::Plain},
        {"/Range", Kind::Plain},
        {"/Size", Kind::Plain},
        {"/BitsPerSample", Kind::Plain},
        {"/Order", Kind::Plain},
        {"/Encode", Kind::Plain},
        {"/Decode", Kind::Plain},
        {"/C0", Kind::Plain},
        {"/C1", Kind::Plain},
        {"/N", Kind::Plain},
        {"/Bounds", Kind::Plain},
        {"/Functions", Kind::Function}}},
      {Kind::ExtGState,
       {{"/Type", Kind::Plain},   {"/LW", Kind::Plain},      {"/LC", Kind::Plain},      {"/LJ", Kind::Plain},
        {"/ML", Kind::Plain},     {"/D", Kind::Plain},       {"/RI", Kind::Plain},      {"/OP", Kind::Plain},
        {"/op", Kind::Plain},     {"/OPM", Kind::Plain},     {"/SA", Kind::Plain},      {"/BM", Kind::Plain},
        {"/CA", Kind::Plain},     {"/ca", Kind::Plain},      {"/AIS", Kind::Plain},     {"/TK", Kind::Plain},
        {"/FL", Kind::Plain},     {"/SM", Kind::Plain},      {"/Font", Kind::Font},     {"/BG", Kind::Function},
        {"/BG2", Kind::Function}, {"/UCR", Kind::Function},  {"/UCR2", Kind::Function}, {"/TR", Kind::Function},
        {"/TR2", Kind::Function}, {"/SMask", Kind::SoftMask}}},
      {Kind::SoftMask,
       {{"/Type", Kind::Plain},
        {"/S", Kind::Plain},
        {"/BC", Kind::Plain},
        {"/G", Kind::Form},
        {"/TR", Kind::Function}}},
      {Kind::Group,
       {{"/Type", Kind::Plain},
        {"/S", Kind::Plain},
        {"/I", Kind::Plain},
        {"/K", Kind::Plain},
        {"/CS", Kind::ColorSpace}}},
      {Kind::Pattern,
       {{"/Type", Kind::Plain},
        {"/PatternType", Kind::Plain},
        {"/PaintType", Kind::Plain},
        {"/TilingType", Kind::Plain},
        {"/BBox", Kind::Plain},
        {"/XStep", Kind::Plain},
        {"/YStep", Kind::Plain},
        {"/Matrix", Kind::Plain},
        {"/Shading", Kind::Shading},
        {"/ExtGState", Kind::ExtGState}}},
      {Kind::Shading,
       {{"/ShadingType", Kind::Plain},
        {"/Background", Kind::Plain},
        {"/BBox", Kind::Plain},
        {"/AntiAlias", Kind::Plain},
        {"/Coords", Kind::Plain},
        {"/Domain", Kind::Plain},
        {"/Extend", Kind::Plain},
        {"/Decode", Kind::Plain},
        {"/BitsPerCoordinate", Kind::Plain},
        {"/BitsPerComponent", Kind::Plain},
        {"/BitsPerFlag", Kind::Plain},
        {"/VerticesPerRow", Kind::Plain},
        {"/Matrix", Kind::Plain},
        {"/ColorSpace", Kind::ColorSpace},
        {"/Function", Kind::Function}}},
      {Kind::DecodeParms,
       {{"/Predictor", Kind::Plain},
        {"/Colors", Kind::Plain},
        {"/BitsPerComponent", Kind::Plain},
        {"/Columns", Kind::Plain},
        {"/EarlyChange", Kind::Plain},
        {"/K", Kind::Plain},
        {"/EndOfLine", Kind::Plain},
        {"/EncodedByteAlign", Kind::Plain},
        {"/Rows", Kind::Plain},
        {"/EndOfBlock", Kind::Plain},
        {"/BlackIs1", Kind::Plain},
        {"/DamagedRowsBeforeError", Kind::Plain},
        {"/ColorTransform", Kind::Plain},
        {"/JBIG2Globals", Kind::RawStream}}},
      {Kind::RawStream, {}},
      {Kind::DeviceNAttributes,
       {{"/Subtype", Kind::Plain}, {"/Colorants", Kind::Colorants}, {"/Process", Kind::Process}}},
      {Kind::Process, {{"/ColorSpace", Kind::ColorSpace}, {"/Components", Kind::Plain}}},
      {Kind::CalParams,
       {{"/WhitePoint", Kind::Plain},
        {"/BlackPoint", Kind::Plain},
        {"/Gamma", Kind::Plain},
        {"/Matrix", Kind::Plain},
        {"/Range", Kind::Plain}}},
  };
  // Returned by reference, so the fallback is static and outlives the call.
  static const KeyList none;
  auto it = table.find(kind);
  return it == table.end() ? none : it->second;
}

// An absent or empty buffer gives an empty string, so a stream with no data copies as an empty
// stream.
std::string buffer_text(const std::shared_ptr<Buffer>& buffer) {
  if (!buffer || buffer->getSize() == 0) return {};
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Only streams match. A dictionary or null under /XObject is neither kind and is left out of the
// copy.
bool is_xobject_kind(QPDFObjectHandle object, const char* subtype) {
  return object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals(subtype);
}

}  // namespace

// Scalars and arrays are rebuilt as new direct objects. An array's items are copied one level
// deeper, so deep array nesting also meets kDepthLimit. Dictionaries, streams and nulls become
// null. put and pruned_resources drop a null, so a dictionary found under a Plain key is left out;
// inside an array it stays as a null item.
QPDFObjectHandle AllowListCopier::copy_plain(QPDFObjectHandle object, int depth) {
  if (depth > kDepthLimit) throw std::runtime_error("objects nest too deeply");
  if (object.isBool()) return QPDFObjectHandle::newBool(object.getBoolValue());
  if (object.isInteger()) return QPDFObjectHandle::newInteger(object.getIntValue());
  if (object.isReal()) return QPDFObjectHandle::newReal(object.getRealValue());
  if (object.isName()) return QPDFObjectHandle::newName(object.getName());
  if (object.isString()) return QPDFObjectHandle::newString(object.getStringValue());
  if (object.isArray()) {
    std::vector<QPDFObjectHandle> items;
    for (QPDFObjectHandle item : object.aitems()) items.push_back(copy_plain(item, depth + 1));
    return QPDFObjectHandle::newArray(items);
  }
  return QPDFObjectHandle::newNull();
}

// A name such as /DeviceRGB copies as itself. Anything else must be an array led by a family name,
// or it becomes null. Each operand after the name is copied as the kind its position has for that
// family. [/Indexed /DeviceRGB 255 lookup] copies /DeviceRGB as ColorSpace, 255 as Plain and the
// lookup as RawStream. Families not listed here, and operands past the list, copy as Plain. The
// result is always a new direct array, so color spaces never go through memo_.
QPDFObjectHandle AllowListCopier::copy_color_space(QPDFObjectHandle object, QPDFObjectHandle inherited, int depth) {
  if (object.isName()) return QPDFObjectHandle::newName(object.getName());
  if (!object.isArray() || object.getArrayNItems() < 1 || !object.getArrayItem(0).isName()) {
    return QPDFObjectHandle::newNull();
  }
  std::vector<QPDFObjectHandle> in = object.getArrayAsVector();
  const std::string family = in[0].getName();
  // The kind of each operand after the family name; the rest are plain values.
  std::vector<Kind> kinds;
  if (family == "/ICCBased") {
    kinds = {Kind::IccProfile};
  } else if (family == "/Indexed" || family == "/I") {
    kinds = {Kind::ColorSpace, Kind::Plain, Kind::RawStream};
  } else if (family == "/Separation") {
    kinds = {Kind::Plain, Kind::ColorSpace, Kind::Function};
  } else if (family == "/DeviceN") {
    kinds = {Kind::Plain, Kind::ColorSpace, Kind::Function, Kind::DeviceNAttributes};
  } else if (family == "/Pattern") {
    kinds = {Kind::ColorSpace};
  } else if (family == "/CalGray" || family == "/CalRGB" || family == "/Lab") {
    kinds = {Kind::CalParams};
  }
  std::vector<QPDFObjectHandle> out{QPDFObjectHandle::newName(family)};
  for (std::size_t i = 1; i < in.size(); ++i) {
    const Kind kind = i - 1 < kinds.size() ? kinds[i - 1] : Kind::Plain;
    out.push_back(copy(in[i], kind, inherited, depth + 1));
  }
  return QPDFObjectHandle::newArray(out);
}

// Builds a new resource dictionary holding only the categories and names in `names`. Each value is
// copied as the kind its category implies, and `resources` is what it inherits. A category that is
// missing, or is not a dictionary in `resources`, is skipped. A category that is present always
// gets its dictionary, even when no entry survives. A category not listed below, such as
// /Properties, therefore comes out empty. A name missing from its category copies as null and is
// dropped.
QPDFObjectHandle AllowListCopier::pruned_resources(QPDFObjectHandle resources, const ResourceNames& names, int depth) {
  QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
  if (!resources.isDictionary()) return out;
  for (const auto& [category, used] : names.by_category) {
    QPDFObjectHandle source = resources.getKey(category);
    if (!source.isDictionary()) continue;
    QPDFObjectHandle target = QPDFObjectHandle::newDictionary();
    for (const std::string& name : used) {
      QPDFObjectHandle value = source.getKey(name);
      QPDFObjectHandle copied;
      if (category == "/Font") {
        copied = copy(value, Kind::Font, resources, depth + 1);
      } else if (category == "/XObject") {
        // Both tests are plain streams with a /Subtype; an XObject that is neither form nor image
        // leaves `copied` uninitialized.
        if (is_xobject_kind(value, "/Form")) copied = copy(value, Kind::Form, resources, depth + 1);
        if (is_xobject_kind(value, "/Image")) copied = copy(value, Kind::Image, resources, depth + 1);
      } else if (category == "/ExtGState") {
        copied = copy(value, Kind::ExtGState, resources, depth + 1);
      } else if (category == "/ColorSpace") {
        copied = copy(value, Kind::ColorSpace, resources, depth + 1);
      } else if (category == "/Pattern") {
        copied = copy(value, Kind::Pattern, resources, depth + 1);
      } else if (category == "/Shading") {
        copied = copy(value, Kind::Shading, resources, depth + 1);
      }
      // An uninitialized or null copy leaves the name out rather than writing an empty entry.
      if (copied.isInitialized() && !copied.isNull()) target.replaceKey(name, copied);
    }
    out.replaceKey(category, target);
  }
  return out;
}

// Copies each listed key of `source` that is present into `target`, working on the stream
// dictionaries when either is a stream. put skips values that copy to null, so a target never
// gains a null entry.
void AllowListCopier::fill(QPDFObjectHandle source, QPDFObjectHandle target, Kind kind, QPDFObjectHandle inherited,
                           int depth) {
  QPDFObjectHandle from = source.isStream() ? source.getDict() : source;
  QPDFObjectHandle to = target.isStream() ? target.getDict() : target;
  auto put = [&](const std::string& key, QPDFObjectHandle value) {
    if (value.isInitialized() && !value.isNull()) to.replaceKey(key, value);
  };
  // A Type 3 font's /CharProcs and /Resources are made by fill_type3 after the key loop, so only
  // codes shown keep their procedures.
  const bool type3 = kind == Kind::Font && from.getKey("/Subtype").isNameAndEquals("/Type3");
  for (const auto& [key, value_kind] : keys_of(kind)) {
    if (!from.hasKey(key)) continue;
    if (type3 && key == std::string("/CharProcs")) continue;
    // Every font's /ToUnicode goes through to_unicode, which can cut the map to the codes shown,
    // instead of being copied as a plain Encoding.
    if (kind == Kind::Font && key == std::string("/ToUnicode")) {
      put(key, to_unicode(source, from.getKey(key), inherited, depth));
      continue;
    }
    put(key, copy(from.getKey(key), value_kind, inherited, depth + 1));
  }
  // A Colorants dictionary has no fixed keys: each colorant name maps to a color space, so every
  // entry is copied as one.
  if (kind == Kind::Colorants) {
    for (auto& [key, value] : from.ditems()) put(key, copy(value, Kind::ColorSpace, inherited, depth + 1));
  }
  if (type3) fill_type3(source, target, inherited, depth);
  // Only a pattern that is a stream draws content with resources; a pattern that is a dictionary
  // has none to prune. names_of scans this object's own content, so only resources it actually
  // draws are copied.
  if (kind == Kind::Form || (kind == Kind::Pattern && source.isStream())) {
    QPDFObjectHandle resources = own_or_inherited_resources(source, inherited);
    put("/Resources", pruned_resources(resources, scanner_.names_of(source), depth + 1));
  }
}

// Three cases. With no shown codes, or with unreadable ones, the result is false and every glyph
// is carried. A font that no copied page shows gives true with no names, so no glyph is carried.
// Otherwise type3_glyph_names fills `names` from the codes shown, and its result is passed on.
bool AllowListCopier::carried_glyphs(QPDFObjectHandle font, std::set<std::string>& names) const {
  if (!shown_ || shown_->unreadable) return false;
  const FontUse* use = shown_->use_of(font);
  if (!use) return true;
  return type3_glyph_names(font, use->codes, names);
}

// Only the glyph procedures of codes shown are carried, and only the resources they use: a
// glyph that only a box showed, and what it draws, must not be reachable from the copy.
void AllowListCopier::fill_type3(QPDFObjectHandle font, QPDFObjectHandle target, QPDFObjectHandle inherited,
                                 int depth) {
  QPDFObjectHandle procs = font.getKey("/CharProcs");
  std::set<std::string> names;
  const bool some = carried_glyphs(font, names);
  QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
  ResourceNames used;
  if (procs.isDictionary()) {
    for (auto& [name, proc] : procs.ditems()) {
      // With `some` false every procedure is kept; with it true, only the named glyphs are.
      if (some && !names.count(name)) continue;
      // Procedures copy as RawStream: their encoded data and filters, with no other key of their
      // dictionaries.
      QPDFObjectHandle copied = copy(proc, Kind::RawStream, inherited, depth + 1);
      if (copied.isNull()) continue;
      kept.replaceKey(name, copied);
      // Names are gathered only from kept stream procedures, so resources used only by dropped
      // glyphs never reach the copy.
      if (proc.isStream()) used.add_all(scanner_.names_of(proc));
    }
  }
  target.replaceKey("/CharProcs", kept);
  // Set even when nothing was kept, which gives an empty /CharProcs and a /Resources with only the
  // categories the kept glyphs use.
  target.replaceKey("/Resources", pruned_resources(own_or_inherited_resources(font, inherited), used, depth + 1));
}

// The map keeps only the entries of codes shown.
QPDFObjectHandle AllowListCopier::to_unicode(QPDFObjectHandle font, QPDFObjectHandle map, QPDFObjectHandle inherited,
                                             int depth) {
  // A map given as a name rather than a stream, or a copy without readable shown codes, keeps the
  // map whole.
  if (!shown_ || shown_->unreadable || !map.isStream()) return copy(map, Kind::Encoding, inherited, depth + 1);
  const FontUse* use = shown_->use_of(font);
  // Which entries a page shows cannot be told. The planner makes every page that shows such
  // a font a picture wherever anything is redacted: the map leaves whole only from documents
  // in which nothing is hidden.
  if (use && use->unsplit) return copy(map, Kind::Encoding, inherited, depth + 1);
  std::string text;
  try {
    // The generalized decode level undoes the common filters, so the map's CMap text is parsed
    // unfiltered.
    text = buffer_text(map.getStreamData(qpdf_dl_generalized));
  } catch (const std::exception& e) {
    rethrow_panic(e);
    // A map that cannot be decoded gives no text; the page keeps its glyphs.
    return QPDFObjectHandle::newNull();
  }
  static const std::set<std::uint32_t> none;
  // A font nothing shows keeps no entry, whatever its code space.
  const std::optional<CodeSpace> space = font_code_space(font);
  // The new stream counts against the same per-page budget as the objects copy makes.
  if (budget_ == 0) throw std::runtime_error("the page draws too many objects");
  --budget_;
  // The pruned map is a new unfiltered stream made for each copy of the font. When the font's code
  // space cannot be found, a default CodeSpace is used.
  return QPDFObjectHandle::newStream(&out_,
                                     pruned_to_unicode(text, use ? use->codes : none, space.value_or(CodeSpace{})));
}

// Dispatches on kind. Plain and ColorSpace go to their own copiers, and an array copies item by
// item under the same kind (as /DescendantFonts or /Functions). A scalar under a structured kind
// copies as a plain value, so an /Encoding of /WinAnsiEncoding stays a name. Only dictionaries and
// streams become new objects filled through fill.
QPDFObjectHandle AllowListCopier::copy(QPDFObjectHandle object, Kind kind, QPDFObjectHandle inherited, int depth) {
  if (depth > kDepthLimit) throw std::runtime_error("objects nest too deeply");
  if (!object.isInitialized() || object.isNull()) return QPDFObjectHandle::newNull();
  if (kind == Kind::Plain) return copy_plain(object, depth);
  if (kind == Kind::ColorSpace) return copy_color_space(object, inherited, depth);
  if (object.isArray()) {
    std::vector<QPDFObjectHandle> items;
    for (QPDFObjectHandle item : object.aitems()) items.push_back(copy(item, kind, inherited, depth + 1));
    return QPDFObjectHandle::newArray(items);
  }
  if (!object.isDictionary() && !object.isStream()) return copy_plain(object, depth);

  // What a form, tiling pattern or Type 3 font draws depends on the resources it inherits,
  // and so does a graphics state or soft mask through the forms and fonts it holds.
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  const bool inherited_matters = inherits(object, kind, depth);
  // The memo key is the source object and its kind, plus the inherited dictionary only when the
  // copy depends on it. So one form drawn by two pages with different resources is copied twice,
  // while an image is made once for all pages.
  const auto key = std::make_tuple(object.getObjGen(), kind, inherited_matters ? inherited.getObjGen() : QPDFObjGen());
  // A direct inherited dictionary has no object number (its ObjGen is 0 0), so two different ones
  // would share one key. Such copies, and copies of direct objects, are made afresh on every
  // visit.
  const bool shared = object.isIndirect() && (!inherited_matters || inherited.isIndirect() || inherited.isNull());
  if (shared) {
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
  }
  // Each new dictionary or stream costs one unit of the page's budget; memo hits cost nothing.
  if (budget_ == 0) throw std::runtime_error("the page draws too many objects");
  --budget_;

  QPDFObjectHandle target;
  if (object.isStream()) {
    target = QPDFObjectHandle::newStream(&out_);
    // Memoized before fill, so a cycle that leads back to this object finds the copy instead of
    // recursing until the depth limit.
    if (shared) memo_[key] = target;
    // The data is carried still encoded, with its /Filter and /DecodeParms copied, so nothing is
    // decoded or re-encoded.
    target.replaceStreamData(buffer_text(object.getRawStreamData()),
                             copy(dict.getKey("/Filter"), Kind::Plain, inherited, depth + 1),
                             copy(dict.getKey("/DecodeParms"), Kind::DecodeParms, inherited, depth + 1));
  } else {
    target = QPDFObjectHandle::newDictionary();
    // An indirect source stays indirect in the copy, so later memo hits can point at it; a direct
    // source stays direct.
    if (object.isIndirect()) target = out_.makeIndirectObject(target);
    if (shared) memo_[key] = target;
  }
  fill(object, target, kind, inherited, depth);
  return target;
}

// A form, tiling pattern or Type 3 font without its own /Resources depends on what it inherits. A
// soft mask depends on it through its /G form. A graphics state depends on it when the font in its
// /Font array, or its /SMask, does. Each nested check goes one level deeper, so a cycle ends at
// kDepthLimit with an exception.
bool AllowListCopier::inherits(QPDFObjectHandle object, Kind kind, int depth) {
  if (depth > kDepthLimit) throw std::runtime_error("objects nest too deeply");
  if (!object.isDictionary() && !object.isStream()) return false;
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  switch (kind) {
    case Kind::Form:
      return !has_own_resources(object);
    case Kind::Pattern:
      return object.isStream() && !has_own_resources(object);
    case Kind::Font:
      return dict.getKey("/Subtype").isNameAndEquals("/Type3") && !has_own_resources(object);
    case Kind::SoftMask:
      return dict.getKey("/G").isStream() && inherits(dict.getKey("/G"), Kind::Form, depth + 1);
    case Kind::ExtGState: {
      QPDFObjectHandle font = dict.getKey("/Font");
      if (font.isArray() && font.getArrayNItems() > 0 && inherits(font.getArrayItem(0), Kind::Font, depth + 1)) {
        return true;
      }
      return dict.getKey("/SMask").isDictionary() && inherits(dict.getKey("/SMask"), Kind::SoftMask, depth + 1);
    }
    default:
      return false;
  }
}

QPDFObjectHandle AllowListCopier::page_form(QPDFObjectHandle contents, QPDFObjectHandle resources, const Box& box) {
  // Reset for every page, so each page may make kObjectBudget new objects whatever earlier pages
  // made; memo_ is kept.
  budget_ = kObjectBudget;
  ResourceNames names;
  try {
    names = scanner_.names_of(contents);
  } catch (const std::exception& e) {
    rethrow_panic(e);
    // Content that cannot be read may use any resource of the page.
    if (resources.isDictionary()) {
      // For example, a page whose /Font holds /F1 and /F2 and whose content fails to scan keeps
      // both fonts.
      for (auto& [category, entries] : resources.ditems()) {
        if (!entries.isDictionary()) continue;
        for (auto& [name, value] : entries.ditems()) names.add(category, name);
      }
    }
  }
  QPDFObjectHandle single;
  // A single stream keeps its encoded bytes and filters. Several streams are decoded and joined
  // into one.
  if (contents.isStream()) {
    single = contents;
  } else if (contents.isArray() && contents.getArrayNItems() == 1 && contents.getArrayItem(0).isStream()) {
    single = contents.getArrayItem(0);
  }
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&out_);
  if (single.isInitialized()) {
    QPDFObjectHandle dict = single.getDict();
    form.replaceStreamData(buffer_text(single.getRawStreamData()),
                           copy(dict.getKey("/Filter"), Kind::Plain, resources, 1),
                           copy(dict.getKey("/DecodeParms"), Kind::DecodeParms, resources, 1));
  } else {
    std::string joined;
    if (contents.isArray()) {
      for (QPDFObjectHandle part : contents.aitems()) {
        if (!part.isStream()) continue;
        // A stream that cannot be decoded draws nothing.
        try {
          joined += buffer_text(part.getStreamData(qpdf_dl_generalized));
        } catch (const QPDFExc&) {
        }
        // The newline keeps the last token of one part from running into the first token of the
        // next. It is added even when a part fails to decode.
        joined += '\n';
      }
    }
    // Stored without a filter; the writer compresses it when the document is written.
    form.replaceStreamData(joined, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  // /BBox is the visible box, so the form draws nothing outside it.
  dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box.x0, box.y0, box.x1, box.y1)));
  // Depth 1, as for the filter copies: the form itself is level 0.
  dict.replaceKey("/Resources", pruned_resources(resources, names, 1));
  return form;
}

}  // namespace qm::copy

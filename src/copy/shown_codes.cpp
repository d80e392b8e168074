/*
 * Collects, for a page or a form, the character codes each font shows and the streams the drawing
 * reaches. It follows nested forms, soft-mask groups, patterns and Type 3 glyph procedures through
 * the operators a ContentScanner parses. CodeWalker keeps the current font across save and
 * restore, and follows each stream once per pair of resources and font. Depth, operator and
 * CMap-chain limits apply, and guarded turns their throws, apart from panics, into the unreadable
 * flag. Codes are split by font_code_space, and a failed split sets unsplit. ShownCodes::add
 * merges walks, and glyphs_carried_only_where_shown compares two merged results to pick Type 3
 * glyph procedures.
 */
#include "copy/shown_codes.h"

#include "copy/content_operator.h"

#include <qpdf/Buffer.hh>

#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/panic.h"

namespace qm::copy {

namespace {

// Streams drawing streams deeper than this are treated as damaged.
constexpr int kDepthLimit = 24;
// Operators followed for one page, nested ones included; past it the page is not read.
constexpr std::size_t kOperatorBudget = 2'000'000;
// CMaps using CMaps deeper than this are treated as damaged.
constexpr int kCMapChain = 8;

bool is_type3(QPDFObjectHandle font) {
  return font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3");
}

// Object 12 generation 0 gives "@12 0". A direct object is keyed by its unparsed text, so two
// equal direct copies share one key.
std::string object_key(QPDFObjectHandle object) {
  return object.isIndirect() ? "@" + object.getObjGen().unparse(' ') : object.unparse();
}

// Code to glyph name through a Type 3 font's /Differences.
std::map<std::uint32_t, std::string> differences_of(QPDFObjectHandle font) {
  std::map<std::uint32_t, std::string> names;
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  if (!encoding.isDictionary()) return names;
  QPDFObjectHandle differences = encoding.getKey("/Differences");
  if (!differences.isArray()) return names;
  // Names before the first integer are skipped, because code stays -1. Each name takes the current
  // code and then advances it, and codes past 255 are dropped. For example, [32 /space /a] maps 32
  // to /space and 33 to /a.
  long long code = -1;
  for (QPDFObjectHandle item : differences.aitems()) {
    if (item.isInteger()) {
      code = item.getIntValue();
    } else if (item.isName() && code >= 0 && code <= 255) {
      names[static_cast<std::uint32_t>(code++)] = item.getName();
    }
  }
  return names;
}

// Adds the code space of `cmap` (a font's /Encoding or a CMap it uses) to `into`; false when
// it cannot be known.
bool add_cmap_space(QPDFObjectHandle cmap, CodeSpace& into, std::set<QPDFObjGen>& seen, int depth) {
  // An Identity map is a fixed two-byte space, so it adds the one range CodeSpace::fixed(2) holds.
  if (cmap.isNameAndEquals("/Identity-H") || cmap.isNameAndEquals("/Identity-V")) {
    into.add(CodeSpace::fixed(2).ranges().front());
    return true;
  }
  // Other predefined maps are not known here; a chain of maps past this is damage.
  if (!cmap.isStream() || depth > kCMapChain) return false;
  // A CMap met twice in one chain makes the space unknown instead of recursing without end.
  if (cmap.isIndirect() && !seen.insert(cmap.getObjGen()).second) return false;
  CMapSpace read;
  try {
    std::shared_ptr<Buffer> data = cmap.getStreamData(qpdf_dl_generalized);
    if (data)
      read = read_cmap_space(std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
  } catch (const Panic&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
  if (!read.readable) return false;
  for (const CodeSpace::Range& r : read.ranges) into.add(r);
  QPDFObjectHandle used = cmap.getDict().getKey("/UseCMap");
  // Both /UseCMap and a base named inside the CMap add their ranges, and if either fails the whole
  // space fails. The base is wrapped as a name, so only the Identity names resolve through the
  // check above.
  if (!used.isNull() && !add_cmap_space(used, into, seen, depth + 1)) return false;
  if (!read.base.empty() && !add_cmap_space(QPDFObjectHandle::newName(read.base), into, seen, depth + 1)) return false;
  return true;
}

class CodeWalker {
 public:
  CodeWalker(ContentScanner& scanner, ShownCodes& out) : scanner_(scanner), out_(out) {}

  void walk(QPDFObjectHandle content, QPDFObjectHandle resources, QPDFObjectHandle font, int depth) {
    if (depth > kDepthLimit) throw std::runtime_error("content nests too deeply");
    const std::shared_ptr<const ContentOps> ops = scanner_.ops(content);
    // Holds the font saved at each q. A Q with nothing saved leaves the font as it is.
    std::vector<QPDFObjectHandle> stack;
    for (const ContentOp& op : *ops) {
      // The count spans every nested walk of this walker, so one page's whole drawing shares the
      // budget.
      if (++operators_ > kOperatorBudget) throw std::runtime_error("content draws too much");
      switch (op.op) {
        case Op::Save:
          stack.push_back(font);
          break;
        case Op::Restore:
          if (!stack.empty()) {
            font = stack.back();
            stack.pop_back();
          }
          break;
        case Op::Font:
          // Tf takes a name and a size, so the name is the second operand from the end.
          font = resource(resources, "/Font", operand_from_end(op, 1));
          break;
        case Op::ShowText:
        case Op::NextLineShow:
        case Op::SpacedShow: {
          QPDFObjectHandle text = operand_from_end(op, 0);
          if (text.isString()) show(font, text.getStringValue(), resources, depth);
          break;
        }
        case Op::ShowArray: {
          QPDFObjectHandle items = operand_from_end(op, 0);
          if (items.isArray()) {
            for (QPDFObjectHandle item : items.aitems()) {
              if (item.isString()) show(font, item.getStringValue(), resources, depth);
            }
          }
          break;
        }
        case Op::SetGraphicsState: {
          QPDFObjectHandle state = resource(resources, "/ExtGState", operand_from_end(op, 0));
          if (!state.isDictionary()) break;
          QPDFObjectHandle chosen = state.getKey("/Font");
          // An ExtGState /Font entry is [font size], and its first item is the font itself rather
          // than a resource name.
          if (chosen.isArray() && chosen.getArrayNItems() == 2) font = chosen.getArrayItem(0);
          QPDFObjectHandle mask = state.getKey("/SMask");
          // The soft mask's group draws with the current resources as those it inherits.
          if (mask.isDictionary()) nested(mask.getKey("/G"), resources, font, depth);
          break;
        }
        case Op::XObject: {
          QPDFObjectHandle x = resource(resources, "/XObject", operand_from_end(op, 0));
          // Only forms carry content to follow. Images and other XObjects are passed over.
          if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
            nested(x, resources, font, depth);
          }
          break;
        }
        // For scn and SCN the last operand names the pattern. A name that is not a pattern
        // resolves to null, and nested ignores non-streams.
        case Op::FillColourN:
        case Op::StrokeColourN:
          // The copier carries every pattern named, painted with or not.
          nested(resource(resources, "/Pattern", operand_from_end(op, 0)), resources, font, depth);
          break;
        default:
          break;
      }
    }
  }

  void form(QPDFObjectHandle stream, QPDFObjectHandle resources) {
    // Starts at depth 0 with no font, so text shown before any Tf is skipped by show.
    nested(stream, resources, QPDFObjectHandle::newNull(), 0);
  }

 private:
  static QPDFObjectHandle resource(QPDFObjectHandle resources, const char* category, QPDFObjectHandle name) {
    if (!name.isName() || !resources.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle dict = resources.getKey(category);
    if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
    return dict.getKey(name.getName());
  }

  // A small number for each resources dictionary met: the same stream drawn with the same
  // resources and font shows nothing new.
  std::size_t resources_id(QPDFObjectHandle resources) {
    // A linear search by identity. Ids are positions in resources_, which only grows, so they stay
    // stable for the walker's life.
    for (std::size_t i = 0; i < resources_.size(); ++i) {
      if (resources_[i].isSameObjectAs(resources)) return i;
    }
    resources_.push_back(resources);
    return resources_.size() - 1;
  }

  void nested(QPDFObjectHandle stream, QPDFObjectHandle inherited, QPDFObjectHandle font, int depth,
              bool glyph = false) {
    if (!stream.isStream()) return;
    QPDFObjectHandle resources = own_or_inherited_resources(stream, inherited);
    // For example, "12 0|1|@7 0". The same stream with other resources or another font is followed
    // again, since it may show other codes.
    const std::string key = stream.getObjGen().unparse(' ') + "|" + std::to_string(resources_id(resources)) + "|" +
                            (font.isDictionary() ? font_key(font) : "");
    if (!followed_.insert(key).second) return;
    // Glyph procedures are kept out of other_streams, so glyphs_carried_only_where_shown can tell
    // them from streams drawn in their own right.
    if (!glyph) out_.other_streams.insert(stream.getObjGen());
    walk(stream, resources, font, depth + 1);
  }

  void show(QPDFObjectHandle font, const std::string& bytes, QPDFObjectHandle resources, int depth) {
    if (!font.isDictionary() || bytes.empty()) return;
    const std::string key = font_key(font);
    FontUse& use = out_.fonts[key];
    if (!use.font.isInitialized()) use.font = font;
    auto [space, fresh] = spaces_.try_emplace(key);
    // The code space is worked out once per font key and cached even when it is unknown.
    if (fresh) space->second = font_code_space(font);
    std::vector<std::uint32_t> codes;
    // A missing code space or a failed split marks both the font and the whole result unsplit.
    // Whatever codes the split produced are still added.
    if (!space->second || !space->second->split(bytes, codes)) {
      use.unsplit = true;
      out_.unsplit = true;
    }
    use.codes.insert(codes.begin(), codes.end());
    if (!is_type3(font)) return;
    QPDFObjectHandle procs = font.getKey("/CharProcs");
    if (!procs.isDictionary()) return;
    auto [names, first] = differences_.try_emplace(key);
    // A font's /Differences and its full set of glyph procedures are gathered once per font key.
    if (first) {
      for (auto& [name, proc] : procs.ditems()) {
        if (proc.isStream()) out_.all_glyph_procs.insert(proc.getObjGen());
      }
      names->second = differences_of(font);
    }
    // Each code draws its glyph once per resources the glyph may take from where it is shown.
    QPDFObjectHandle glyph_resources = own_or_inherited_resources(font, resources);
    std::set<std::uint32_t>& drawn = glyphs_drawn_[{key, resources_id(glyph_resources)}];
    for (std::uint32_t code : codes) {
      if (!drawn.insert(code).second) continue;
      auto name = names->second.find(code);
      // A code with no name of its own may map, through the base encoding, to any glyph, so every
      // procedure is drawn.
      if (name == names->second.end()) {
        // No name of its own: the base encoding may pick any glyph.
        for (auto& [glyph, proc] : procs.ditems()) draw_glyph(proc, glyph_resources, font, depth);
      } else {
        draw_glyph(procs.getKey(name->second), glyph_resources, font, depth);
      }
    }
  }

  void draw_glyph(QPDFObjectHandle proc, QPDFObjectHandle resources, QPDFObjectHandle font, int depth) {
    if (!proc.isStream()) return;
    out_.glyph_procs.insert(proc.getObjGen());
    // A glyph is drawn with its font current.
    nested(proc, resources, font, depth, true);
  }

  ContentScanner& scanner_;
  ShownCodes& out_;
  std::size_t operators_ = 0;
  std::vector<QPDFObjectHandle> resources_;
  std::set<std::string> followed_;
  std::map<std::string, std::map<std::uint32_t, std::string>> differences_;
  std::map<std::string, std::optional<CodeSpace>> spaces_;
  std::map<std::pair<std::string, std::size_t>, std::set<std::uint32_t>> glyphs_drawn_;
};

template <typename Walk>
void guarded(ShownCodes& out, Walk walk) {
  try {
    // rethrow_panic lets panics through. Any other exception marks the result unreadable and keeps
    // what was collected before the throw.
    walk();
  } catch (const std::exception& e) {
    rethrow_panic(e);
    out.unreadable = true;
  }
}

}  // namespace

void ShownCodes::add(const ShownCodes& more) {
  for (const auto& [key, use] : more.fonts) {
    FontUse& into = fonts[key];
    // The first font handle met for a key is kept, codes are joined, and each flag is set when
    // either side has it set.
    if (!into.font.isInitialized()) into.font = use.font;
    into.codes.insert(use.codes.begin(), use.codes.end());
    into.unsplit = into.unsplit || use.unsplit;
  }
  glyph_procs.insert(more.glyph_procs.begin(), more.glyph_procs.end());
  all_glyph_procs.insert(more.all_glyph_procs.begin(), more.all_glyph_procs.end());
  other_streams.insert(more.other_streams.begin(), more.other_streams.end());
  unreadable = unreadable || more.unreadable;
  unsplit = unsplit || more.unsplit;
}

const FontUse* ShownCodes::use_of(QPDFObjectHandle font) const {
  auto it = fonts.find(font_key(font));
  return it == fonts.end() ? nullptr : &it->second;
}

// The walker and use_of build keys the same way, so fonts found while walking can be looked up
// later.
std::string font_key(QPDFObjectHandle font) { return object_key(font); }

ShownCodes page_shown_codes(ContentScanner& scanner, QPDFObjectHandle contents, QPDFObjectHandle resources) {
  ShownCodes out;
  guarded(out, [&] { CodeWalker(scanner, out).walk(contents, resources, QPDFObjectHandle::newNull(), 0); });
  return out;
}

void add_form_shown_codes(ContentScanner& scanner, QPDFObjectHandle form, QPDFObjectHandle resources,
                          ShownCodes& into) {
  guarded(into, [&] { CodeWalker(scanner, into).form(form, resources); });
}

// Still adds the names it finds when some code has none, and returns true for an empty set of
// codes.
bool type3_glyph_names(QPDFObjectHandle font, const std::set<std::uint32_t>& codes, std::set<std::string>& names) {
  const std::map<std::uint32_t, std::string> differences = differences_of(font);
  bool all_named = true;
  for (std::uint32_t code : codes) {
    auto it = differences.find(code);
    if (it == differences.end()) {
      all_named = false;
    } else {
      names.insert(it->second);
    }
  }
  return all_named;
}

std::set<QPDFObjGen> glyphs_carried_only_where_shown(const ShownCodes& redacted, const ShownCodes& candidates) {
  std::set<QPDFObjGen> out;
  // Nothing is offered when either side could not be read.
  if (redacted.unreadable || candidates.unreadable) return out;
  out = redacted.all_glyph_procs;
  // A font some copied page shows a code of without a glyph name is carried whole.
  for (const auto& [key, use] : candidates.fonts) {
    std::set<std::string> names;
    QPDFObjectHandle font = use.font;  // qpdf's readers are not const
    // A Type 3 font shown with an unnamed code may draw any glyph, so all its procedures are taken
    // out. Fonts that are not Type 3, or whose codes all have names, are skipped.
    if (!is_type3(font) || type3_glyph_names(font, use.codes, names)) continue;
    QPDFObjectHandle procs = font.getKey("/CharProcs");
    if (!procs.isDictionary()) continue;
    for (auto& [name, proc] : procs.ditems()) out.erase(proc.getObjGen());
  }
  for (const ShownCodes* page : {&redacted, &candidates}) {
    // A procedure that either side also draws as a stream of its own is taken out.
    for (const QPDFObjGen& id : page->other_streams) out.erase(id);
  }
  return out;
}

std::optional<CodeSpace> font_code_space(QPDFObjectHandle font) {
  if (!font.isDictionary()) return std::nullopt;
  QPDFObjectHandle subtype = font.getKey("/Subtype");
  // Simple fonts use one byte per code. A Type0 font takes its space from the /Encoding CMap
  // chain, which must come out unambiguous. Any other font has no known space.
  for (const char* simple : {"/Type1", "/MMType1", "/TrueType", "/Type3"}) {
    if (subtype.isNameAndEquals(simple)) return CodeSpace::fixed(1);
  }
  if (!subtype.isNameAndEquals("/Type0")) return std::nullopt;
  CodeSpace space;
  std::set<QPDFObjGen> seen;
  if (!add_cmap_space(font.getKey("/Encoding"), space, seen, 0) || !space.unambiguous()) return std::nullopt;
  return space;
}

}  // namespace qm::copy

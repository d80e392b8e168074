#include "copy/layer_removal.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "copy/content_scan.h"
#include "copy/layer_view.h"
#include "core/panic.h"

namespace qm::copy {

namespace {

// Streams drawing streams deeper than this are not followed: their pages stay unsure.
constexpr int kDepthLimit = 24;

struct Outcome {
  bool layered = false;
  bool unsure = false;
  void add(const Outcome& o) {
    layered = layered || o.layered;
    unsure = unsure || o.unsure;
  }
};

// A stream that the engine draws as content, with the resources its names resolve in.
struct Nested {
  QPDFObjectHandle stream;
  QPDFObjectHandle resources;
  bool own;  // the resources are the stream's own, the same wherever it is drawn
};

struct Rewrite {
  std::string bytes;  // the content without its layers
  bool changed = false;
  Outcome outcome;
  std::vector<Nested> nested;  // what the content still draws
};

QPDFObjectHandle named(QPDFObjectHandle resources, const char* category, QPDFObjectHandle name) {
  if (!name.isName() || !resources.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle dict = resources.getKey(category);
  return dict.isDictionary() ? dict.getKey(name.getName()) : QPDFObjectHandle::newNull();
}

Nested nested_in(QPDFObjectHandle stream, QPDFObjectHandle resources) {
  return {stream, own_or_inherited_resources(stream, resources), has_own_resources(stream)};
}

// The glyph procedures of a Type 3 font are content drawn with the font's resources.
void add_glyphs(QPDFObjectHandle font, QPDFObjectHandle resources, std::vector<Nested>& into) {
  if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) return;
  QPDFObjectHandle procs = font.getKey("/CharProcs");
  if (!procs.isDictionary()) return;
  const QPDFObjectHandle own = own_or_inherited_resources(font, resources);
  for (auto& [name, proc] : procs.ditems()) {
    if (proc.isStream()) into.push_back({proc, own, has_own_resources(font)});
  }
}

class Remover {
 public:
  explicit Remover(QPDF& document) : view_(document) {}

  Outcome page(QPDFPageObjectHelper& page) {
    Outcome outcome;
    QPDFObjectHandle dict = page.getObjectHandle();
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    std::set<QPDFObjGen> seen;
    try {
      QPDFObjectHandle contents = dict.getKey("/Contents");
      Rewrite r = rewrite(contents, resources, true);
      outcome.add(r.outcome);
      for (const Nested& n : r.nested) visit(n, 1, seen, outcome);
      annotations(dict, resources, seen, outcome);
      if (r.changed && !r.outcome.unsure) {
        if (contents.isStream()) {
          outcome.unsure = outcome.unsure || !replace(contents, r.bytes);
        } else {
          page_contents_.push_back({dict, r.bytes});
        }
      }
    } catch (const std::exception& e) {
      rethrow_panic(e);
      outcome.unsure = true;
    }
    return outcome;
  }

  // Writes what was rewritten into the document.
  void apply(QPDF& document) {
    for (auto& [id, entry] : replaced_) {
      entry.first.replaceStreamData(entry.second, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    for (auto& [page, bytes] : page_contents_)
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&document, bytes));
    for (QPDFObjectHandle& object : shown_) {
      QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
      dict.removeKey("/OC");
    }
  }

 private:
  // Records the rewrite of a stream; false when it was rewritten otherwise before (drawn with
  // other resources elsewhere, it would need two).
  bool replace(QPDFObjectHandle stream, const std::string& bytes) {
    auto [it, fresh] = replaced_.try_emplace(stream.getObjGen(), stream, bytes);
    return fresh || it->second.second == bytes;
  }

  void visit(const Nested& n, int depth, std::set<QPDFObjGen>& seen, Outcome& outcome) {
    if (depth > kDepthLimit) {
      outcome.unsure = true;
      return;
    }
    if (!seen.insert(n.stream.getObjGen()).second) return;
    Rewrite r = rewrite(n.stream, n.resources, n.own);
    outcome.add(r.outcome);
    if (r.changed && !r.outcome.unsure) outcome.unsure = outcome.unsure || !replace(n.stream, r.bytes);
    for (const Nested& child : r.nested) visit(child, depth + 1, seen, outcome);
  }

  void annotations(QPDFObjectHandle page, QPDFObjectHandle resources, std::set<QPDFObjGen>& seen, Outcome& outcome) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) return;
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (annot.isDictionary() && annot.hasKey("/OC")) {
        // The engine's view draws an annotation whatever its group says; the copy keeps it
        // as the reviewer saw it.
        outcome.layered = true;
        shown_.push_back(annot);
      }
      QPDFObjectHandle ap = annot.isDictionary() ? annot.getKey("/AP") : QPDFObjectHandle::newNull();
      if (!ap.isDictionary()) continue;
      for (const char* key : {"/N", "/R", "/D"}) {
        QPDFObjectHandle entry = ap.getKey(key);
        std::vector<QPDFObjectHandle> streams;
        if (entry.isStream()) streams.push_back(entry);
        if (entry.isDictionary()) {
          for (auto& [state, stream] : entry.ditems()) {
            if (stream.isStream()) streams.push_back(stream);
          }
        }
        for (QPDFObjectHandle& stream : streams) visit(nested_in(stream, resources), 1, seen, outcome);
      }
    }
  }

  // The content without what the view hides. `own`: names resolve the same wherever it is drawn.
  Rewrite rewrite(QPDFObjectHandle content, QPDFObjectHandle resources, bool own) {
    Rewrite r;
    const std::string bytes = original(content);
    const std::shared_ptr<const ContentOps> held = scanner_.ops(content);  // content arrays are not kept
    const ContentOps& ops = *held;
    struct Section {
      bool hidden;
      bool optional;  // a section of a group: its operators go
    };
    std::vector<Section> sections;
    std::size_t hidden = 0;
    std::size_t cursor = 0;
    bool advance_pending = false;  // hidden text moved the position that later text starts at
    bool clips_text = false;
    bool hides_text = false;
    auto put = [&](const ContentOp& op, const std::string& replacement) {
      r.bytes.append(bytes, cursor, op.begin - cursor);
      r.bytes += replacement.empty() ? " " : " " + replacement + " ";
      cursor = op.end;
      r.changed = true;
    };
    auto seen_as = [&](QPDFObjectHandle membership) {
      r.outcome.layered = true;
      const Seen s = view_.membership(membership);
      if (s == Seen::Unknown) r.outcome.unsure = true;
      return s;
    };
    for (const ContentOp& op : ops) {
      switch (op.op) {
        case Op::BeginMarkedProps:
        case Op::MarkPointProps: {
          QPDFObjectHandle tag = operand_from_end(op, 1);
          QPDFObjectHandle props = operand_from_end(op, 0);
          QPDFObjectHandle dict = props;
          if (props.isName()) {
            dict = named(resources, "/Properties", props);
            if (tag.isNameAndEquals("/OC") && !own) r.outcome.unsure = true;
          }
          // The engine opens no section for properties it cannot find: the section's end
          // then closes an outer one.
          const bool opens = dict.isDictionary();
          if (tag.isNameAndEquals("/OC") && op.op == Op::MarkPointProps) {
            // A point marks nothing: only the reference to the group goes.
            r.outcome.layered = true;
            put(op, "");
            break;
          }
          if (!tag.isNameAndEquals("/OC")) {
            if (op.op == Op::BeginMarkedProps && opens) sections.push_back({false, false});
            if (op.op == Op::BeginMarkedProps && !opens && hidden > 0) r.outcome.unsure = true;
            break;
          }
          if (!opens) {
            r.outcome.layered = r.outcome.unsure = true;
            break;
          }
          const bool off = seen_as(dict) == Seen::Hidden;
          if (op.op == Op::BeginMarkedProps) {
            sections.push_back({off, true});
            if (off) ++hidden;
          }
          put(op, "");
          break;
        }
        case Op::BeginMarked:
          sections.push_back({false, false});
          break;
        case Op::EndMarked:
          if (sections.empty()) break;
          if (sections.back().hidden) --hidden;
          if (sections.back().optional) put(op, "");
          sections.pop_back();
          break;
        case Op::RenderMode: {
          double mode = 0;
          if (!numbers_from_end(op, 1, &mode) || mode >= 4) clips_text = true;
          break;
        }
        case Op::ShowText:
        case Op::ShowArray:
          if (hidden > 0) {
            put(op, "");
            advance_pending = hides_text = true;
          } else if (advance_pending) {
            r.outcome.unsure = true;
          }
          break;
        case Op::NextLineShow:
          advance_pending = false;
          if (hidden > 0) {
            put(op, "T*");
            advance_pending = hides_text = true;
          }
          break;
        case Op::SpacedShow:
          advance_pending = false;
          if (hidden > 0) {
            advance_pending = true;
            // The engine takes the spacings only from exactly three operands.
            if (op.operands.size() == 3) {
              QPDFObjectHandle word = op.operands[0], character = op.operands[1];  // qpdf's readers are not const
              put(op, word.unparse() + " Tw " + character.unparse() + " Tc T*");
            } else {
              put(op, "");
            }
            hides_text = true;
          }
          break;
        case Op::MoveText:
        case Op::MoveTextLead:
        case Op::TextMatrix:
        case Op::NextLine:
        case Op::BeginText:
        case Op::EndText:
          advance_pending = false;
          break;
        case Op::BeginImage:
        case Op::ImageData:
        case Op::EndImage:
        case Op::Shade:
          if (hidden > 0) put(op, "");
          break;
        case Op::XObject: {
          if (hidden > 0) {
            put(op, "");
            break;
          }
          QPDFObjectHandle x = named(resources, "/XObject", operand_from_end(op, 0));
          if (!x.isStream()) break;
          QPDFObjectHandle dict = x.getDict();
          if (dict.hasKey("/OC")) {
            if (!own) r.outcome.unsure = true;
            const Seen s = seen_as(dict.getKey("/OC"));
            if (s == Seen::Hidden) {
              put(op, "");
              break;
            }
            if (s == Seen::Shown) shown_.push_back(x);
          }
          if (dict.getKey("/Subtype").isNameAndEquals("/Form")) r.nested.push_back(nested_in(x, resources));
          break;
        }
        case Op::Font:
          add_glyphs(named(resources, "/Font", operand_from_end(op, 1)), resources, r.nested);
          break;
        case Op::FillColourN:
        case Op::StrokeColourN: {
          QPDFObjectHandle pattern = named(resources, "/Pattern", operand_from_end(op, 0));
          if (pattern.isStream()) r.nested.push_back(nested_in(pattern, resources));
          break;
        }
        case Op::SetGraphicsState: {
          QPDFObjectHandle state = named(resources, "/ExtGState", operand_from_end(op, 0));
          if (!state.isDictionary()) break;
          QPDFObjectHandle mask = state.getKey("/SMask");
          if (mask.isDictionary() && mask.getKey("/G").isStream()) {
            r.nested.push_back(nested_in(mask.getKey("/G"), resources));
          }
          QPDFObjectHandle font = state.getKey("/Font");
          if (font.isArray() && font.getArrayNItems() > 0) add_glyphs(font.getArrayItem(0), resources, r.nested);
          break;
        }
        default:
          if (hidden > 0 && paints_path(op.op)) put(op, "n");
          break;
      }
    }
    // Hidden text that clips is not hidden clipping.
    if (hides_text && clips_text) r.outcome.unsure = true;
    r.bytes.append(bytes, cursor, std::string::npos);
    return r;
  }

  // The content as the document holds it, before any rewrite.
  std::string original(QPDFObjectHandle content) {
    if (!content.isStream()) return content_bytes(content);
    auto it = originals_.find(content.getObjGen());
    if (it != originals_.end()) return it->second;
    return originals_[content.getObjGen()] = content_bytes(content);
  }

  LayerView view_;
  ContentScanner scanner_;
  std::map<QPDFObjGen, std::string> originals_;
  std::map<QPDFObjGen, std::pair<QPDFObjectHandle, std::string>> replaced_;
  std::vector<std::pair<QPDFObjectHandle, std::string>> page_contents_;
  std::vector<QPDFObjectHandle> shown_;
};

// Whether anything in the document can belong to a group: its list of groups, or a group or
// membership dictionary of its own (which the engine evaluates by its usage alone). The file's
// bytes answer for most documents at once; objects packed into compressed streams are read.
bool has_layers(QPDF& document, std::string_view file) {
  if (document.getRoot().getKey("/OCProperties").isDictionary()) return true;
  if (file.find("/OC") == std::string_view::npos && file.find("/ObjStm") == std::string_view::npos) return false;
  try {
    for (QPDFObjectHandle object : document.getAllObjects()) {
      if (!object.isDictionary()) continue;
      QPDFObjectHandle type = object.getKey("/Type");
      if (type.isNameAndEquals("/OCG") || type.isNameAndEquals("/OCMD")) return true;
    }
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return true;
  }
  return false;
}

}  // namespace

LayerRemoval remove_layers(QPDF& document, std::string_view file) {
  QPDFPageDocumentHelper helper(document);
  std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
  LayerRemoval out;
  out.layered.assign(pages.size(), false);
  out.unsure.assign(pages.size(), false);
  if (!has_layers(document, file)) return out;
  Remover remover(document);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Outcome o = remover.page(pages[i]);
    out.layered[i] = o.layered;
    out.unsure[i] = o.unsure;
  }
  remover.apply(document);
  return out;
}

}  // namespace qm::copy

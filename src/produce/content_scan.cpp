/*
 * Walks PDF content with qpdf and records, for each object drawn (forms, images and their masks,
 * patterns, soft-mask groups), where it lands on the page and whether that place is exact. It also
 * records the resource names used and whether optional content appears. ContentScanner::scan
 * parses a stream into operators with OperatorCollector, and a Walk replays them, tracking the
 * transformation matrix, a rectangular clip and the q/Q stack. Forms, patterns, soft masks and
 * Type 3 glyphs recurse back into scan, and merge_drawn folds their results in. Results for
 * indirect objects are memoised per (content, resources) pair, and in_progress_ stops cycles and
 * nesting past 32.
 */
#include "produce/content_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qm::produce {

namespace {

// The initial clip is unbounded, so everything lies within it until a clip narrows it.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Forms drawing forms deeper than this are treated as damaged.
constexpr int kDepthLimit = 32;
// Tolerance of containment tests, in points: coordinates written with few decimals.
constexpr double kSlack = 0.01;

// Colour space names that are not looked up in the resources, including the short forms inline
// images use.
const std::set<std::string> kDeviceSpaces = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Pattern",
                                             "/G",          "/RGB",       "/CMYK",       "/I"};

// The whole state is copied onto the stack at q and restored at Q, so a clip or a lost clip ends
// with its Q.
struct GraphicsState {
  Matrix ctm;
  Box clip{-kInfinity, -kInfinity, kInfinity, kInfinity};
  bool clip_known = true;  // false once a clip of a shape that is not tracked is in force
};

// False for a missing operand, a non-number, or a non-finite value such as an overflowed real.
bool number_at(std::vector<QPDFObjectHandle>& operands, std::size_t i, double& out) {
  if (i >= operands.size() || !operands[i].isNumber()) return false;
  out = operands[i].getNumericValue();
  return std::isfinite(out);
}

// Content streams put operands before their operator, so every object is held in pending_ until
// the next operator takes them all.
class OperatorCollector : public QPDFObjectHandle::ParserCallbacks {
 public:
  struct Op {
    std::string name;
    std::vector<QPDFObjectHandle> operands;
  };
  std::vector<Op> ops;

  void handleObject(QPDFObjectHandle object) override {
    if (object.isOperator()) {
      ops.push_back({object.getOperatorValue(), std::move(pending_)});
      pending_.clear();
    } else {
      pending_.push_back(object);
    }
  }
  // Objects left after the last operator have no operator and are dropped.
  void handleEOF() override {}

 private:
  std::vector<QPDFObjectHandle> pending_;
};

// The first sighting is kept as it is. Later ones widen the extent to cover both and stay exact
// only if every sighting was exact. Example: an image drawn once inside the clip and once outside
// is inexact.
void merge_placement(std::map<QPDFObjGen, Placement>& into, QPDFObjGen id, const Placement& seen) {
  auto [it, fresh] = into.try_emplace(id, seen);
  if (!fresh) {
    it->second.extent = it->second.extent.united(seen.extent);
    it->second.exact = it->second.exact && seen.exact;
  }
}

// Everything `inner` drew, seen through `through` and a clip: exact only where it stays
// exact and lands inside the clip (and inside `bound` of its own space when one is given).
void merge_drawn(ContentSummary& into, const ContentSummary& inner, const Matrix& through, const GraphicsState& gs,
                 const Box* bound, bool force_inexact) {
  for (const auto& [id, seen] : inner.drawn) {
    Placement placed{through.map(seen.extent), seen.exact && !force_inexact && gs.clip_known};
    // The bound is tested in the inner object's own space, before mapping.
    if (bound && !seen.extent.within(*bound)) placed.exact = false;
    if (!placed.extent.within(gs.clip)) placed.exact = false;
    merge_placement(into.drawn, id, placed);
  }
  // Optional-content flags are combined with or; names are not merged here.
  into.optional_content = into.optional_content || inner.optional_content;
  into.optional_not_plain = into.optional_not_plain || inner.optional_not_plain;
}

class Walk {
 public:
  Walk(ContentScanner& scanner, QPDFObjectHandle resources, ContentSummary& out)
      : scanner_(scanner), resources_(resources), out_(out) {}

  void run(std::vector<OperatorCollector::Op>& ops) {
    for (auto& op : ops) step(op.name, op.operands);
  }

 private:
  QPDFObjectHandle resource(const char* category, QPDFObjectHandle name) {
    if (!name.isName() || !resources_.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle dict = resources_.getKey(category);
    if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
    return dict.getKey(name.getName());
  }

  void use(const char* category, QPDFObjectHandle name) {
    if (name.isName()) out_.names.add(category, name.getName());
  }

  // Only a path made of exactly one rectangle, under a matrix with no shear or rotation other than
  // a quarter turn, narrows the clip, by intersection. Example: clip {0,0,612,792} and a mapped
  // rectangle {100,100,300,200} give {100,100,300,200}. Disjoint boxes yield an inverted clip that
  // nothing fits within, so everything drawn inside it is inexact.
  void apply_clip() {
    if (!path_other_ && path_rects_.size() == 1 && gs_.ctm.axis_aligned()) {
      const Box r = gs_.ctm.map(path_rects_.front());
      gs_.clip = {std::max(gs_.clip.x0, r.x0), std::max(gs_.clip.y0, r.y0), std::min(gs_.clip.x1, r.x1),
                  std::min(gs_.clip.y1, r.y1)};
    } else {
      gs_.clip_known = false;
    }
  }

  void draw_form(QPDFObjectHandle form) {
    Box bbox;
    Matrix matrix;
    const bool has_box = read_box(form.getDict().getKey("/BBox"), bbox);
    read_matrix(form.getDict().getKey("/Matrix"), matrix);
    // The form's matrix is applied first, then the current one.
    const Matrix through = matrix.then(gs_.ctm);
    auto inner = scanner_.scan(form, own_or_inherited_resources(form, resources_));
    // Without a readable /BBox the form's contents cannot be bounded, so all of them become
    // inexact. With one, anything reaching past it is inexact.
    merge_drawn(out_, *inner, through, gs_, has_box ? &bbox : nullptr, !has_box);
    // The form itself occupies its mapped box, or an empty, inexact box when it has none.
    Placement self{has_box ? through.map(bbox) : Box{}, has_box && gs_.clip_known};
    if (!self.extent.within(gs_.clip)) self.exact = false;
    merge_placement(out_.drawn, form.getObjGen(), self);
  }

  void draw_image(QPDFObjectHandle image) {
    // An image fills the unit square of its space. Example: after "200 0 0 100 50 50 cm" it covers
    // {50,50,250,150}.
    Placement seen{gs_.ctm.map(Box{0, 0, 1, 1}), gs_.clip_known};
    if (!seen.extent.within(gs_.clip)) seen.exact = false;
    merge_placement(out_.drawn, image.getObjGen(), seen);
    // A soft mask or stencil mask is drawn where its image is.
    for (const char* key : {"/SMask", "/Mask"}) {
      QPDFObjectHandle mask = image.getDict().getKey(key);
      if (mask.isStream()) merge_placement(out_.drawn, mask.getObjGen(), seen);
    }
  }

  // The name is recorded even when the resource is missing. Subtypes other than Form and Image add
  // no placement.
  void do_xobject(QPDFObjectHandle name) {
    use("/XObject", name);
    QPDFObjectHandle x = resource("/XObject", name);
    if (!x.isStream()) return;
    QPDFObjectHandle dict = x.getDict();
    if (dict.hasKey("/OC")) mark_optional(dict.getKey("/OC"));
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    if (subtype.isNameAndEquals("/Form")) {
      draw_form(x);
    } else if (subtype.isNameAndEquals("/Image")) {
      draw_image(x);
    }
  }

  // Whatever a pattern, soft mask or glyph procedure draws lands where it cannot be told.
  void draw_unplaced(const ContentSummary& inner) { merge_drawn(out_, inner, Matrix{}, gs_, nullptr, true); }

  // Only stream patterns have content to scan. The pattern's own placement is empty and never
  // exact, since its tiles land where they cannot be told.
  void set_pattern(QPDFObjectHandle name) {
    use("/Pattern", name);
    QPDFObjectHandle pattern = resource("/Pattern", name);
    if (pattern.isStream()) {
      merge_placement(out_.drawn, pattern.getObjGen(), Placement{Box{}, false});
      draw_unplaced(*scanner_.scan(pattern, own_or_inherited_resources(pattern, resources_)));
    }
  }

  // A Type 3 font's glyph procedures are scanned as content, with the current resources as
  // fallback for those the font does not have.
  void set_font(QPDFObjectHandle name) {
    use("/Font", name);
    QPDFObjectHandle font = resource("/Font", name);
    if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3")) {
      draw_unplaced(*scanner_.scan_type3(font, resources_));
    }
  }

  // After a soft mask, the clip stays unknown until a Q restores a state saved before it.
  void set_graphics_state(QPDFObjectHandle name) {
    use("/ExtGState", name);
    QPDFObjectHandle state = resource("/ExtGState", name);
    if (!state.isDictionary()) return;
    QPDFObjectHandle mask = state.getKey("/SMask");
    if (mask.isDictionary()) {
      // A soft mask hides parts of what follows in ways not tracked here.
      gs_.clip_known = false;
      QPDFObjectHandle group = mask.getKey("/G");
      if (group.isStream()) {
        merge_placement(out_.drawn, group.getObjGen(), Placement{Box{}, false});
        draw_unplaced(*scanner_.scan(group, own_or_inherited_resources(group, resources_)));
      }
    }
  }

  // Any optional content sets optional_content. A membership that is not a dictionary of /Type
  // /OCG, such as a membership dictionary or a missing property, also sets optional_not_plain.
  void mark_optional(QPDFObjectHandle membership) {
    out_.optional_content = true;
    if (!membership.isDictionary() || !membership.getKey("/Type").isNameAndEquals("/OCG")) {
      out_.optional_not_plain = true;
    }
  }

  // Operands are read as key/value pairs of the inline image's dictionary. Both spellings of the
  // colour space key are accepted, and device spaces are not recorded.
  void inline_image(std::vector<QPDFObjectHandle>& operands) {
    for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
      QPDFObjectHandle key = operands[i];
      QPDFObjectHandle value = operands[i + 1];
      if ((key.isNameAndEquals("/CS") || key.isNameAndEquals("/ColorSpace")) && value.isName() &&
          !kDeviceSpaces.count(value.getName())) {
        use("/ColorSpace", value);
      }
    }
  }

  void step(const std::string& op, std::vector<QPDFObjectHandle>& operands) {
    if (op == "q") {
      stack_.push_back(gs_);
    } else if (op == "Q") {
      // An unbalanced Q is ignored rather than emptying the state.
      if (!stack_.empty()) {
        gs_ = stack_.back();
        stack_.pop_back();
      }
    } else if (op == "cm") {
      Matrix m;
      if (number_at(operands, 0, m.a) && number_at(operands, 1, m.b) && number_at(operands, 2, m.c) &&
          number_at(operands, 3, m.d) && number_at(operands, 4, m.e) && number_at(operands, 5, m.f)) {
        // The new matrix applies before the current one. Operands that cannot be read leave the
        // matrix as it was and make the clip unknown, so later placements are inexact.
        gs_.ctm = m.then(gs_.ctm);
      } else {
        gs_.clip_known = false;
      }
    } else if (op == "re") {
      double x = 0, y = 0, w = 0, h = 0;
      if (number_at(operands, 0, x) && number_at(operands, 1, y) && number_at(operands, 2, w) &&
          number_at(operands, 3, h)) {
        // Negative sizes are normalised. Example: "10 10 -5 20 re" gives {5,10,10,30}.
        path_rects_.push_back({std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)});
      } else {
        path_other_ = true;
      }
    } else if (op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "h") {
      // Any other segment makes the path unusable as a rectangular clip.
      path_other_ = true;
    } else if (op == "W" || op == "W*") {
      // The clip takes effect at the operator that ends the path, so it is only noted here.
      clip_pending_ = true;
    } else if (op == "n" || op == "f" || op == "F" || op == "f*" || op == "S" || op == "s" || op == "B" || op == "B*" ||
               op == "b" || op == "b*") {
      // Every path-ending operator applies a pending clip and starts a new, empty path.
      if (clip_pending_) apply_clip();
      clip_pending_ = false;
      path_other_ = false;
      path_rects_.clear();
    } else if (op == "Do") {
      // Do, gs, sh, cs and scn take their name from the last operand, and Tf from the first, since
      // Tf's last operand is the size.
      if (!operands.empty()) do_xobject(operands.back());
    } else if (op == "Tf") {
      if (!operands.empty()) set_font(operands.front());
    } else if (op == "gs") {
      if (!operands.empty()) set_graphics_state(operands.back());
    } else if (op == "sh") {
      if (!operands.empty()) use("/Shading", operands.back());
    } else if (op == "cs" || op == "CS") {
      if (!operands.empty() && operands.back().isName() && !kDeviceSpaces.count(operands.back().getName())) {
        use("/ColorSpace", operands.back());
      }
    } else if (op == "scn" || op == "SCN") {
      if (!operands.empty() && operands.back().isName()) set_pattern(operands.back());
    } else if (op == "Tr") {
      double mode = 0;
      // Text used as a clip: the shape of the clip is not tracked.
      if (!number_at(operands, 0, mode) || mode >= 4) gs_.clip_known = false;
    } else if (op == "BDC" || op == "DP") {
      if (operands.size() >= 2 && operands[0].isNameAndEquals("/OC")) {
        // The membership is named in /Properties or given inline as a dictionary.
        mark_optional(operands[1].isName() ? resource("/Properties", operands[1]) : operands[1]);
      }
    } else if (op == "ID") {
      inline_image(operands);
    }
  }

  ContentScanner& scanner_;
  QPDFObjectHandle resources_;
  ContentSummary& out_;
  GraphicsState gs_;
  std::vector<GraphicsState> stack_;
  // The rectangles of the current path, with path_other_ set once any other segment appears, and
  // clip_pending_ set between W and the operator ending the path.
  std::vector<Box> path_rects_;
  bool path_other_ = false;
  bool clip_pending_ = false;
};

}  // namespace

bool Box::within(const Box& outer) const {
  // Example: an edge at 100.005 counts as within a bound at 100.
  return x0 >= outer.x0 - kSlack && y0 >= outer.y0 - kSlack && x1 <= outer.x1 + kSlack && y1 <= outer.y1 + kSlack;
}

Box Box::united(const Box& other) const {
  return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
}

// Composes matrices in row-vector form, this one applied first and then n. Example: a scale of 2
// then a translation by 10 gives {2,0,0,2,10,0}, which maps (1,0) to (12,0).
Matrix Matrix::then(const Matrix& n) const {
  return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
          c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
}

// Returns the bounding box of the four mapped corners, so a rotated box grows to enclose them.
Box Matrix::map(const Box& box) const {
  const double xs[4] = {box.x0, box.x1, box.x0, box.x1};
  const double ys[4] = {box.y0, box.y0, box.y1, box.y1};
  Box out{kInfinity, kInfinity, -kInfinity, -kInfinity};
  for (int i = 0; i < 4; ++i) {
    const double x = a * xs[i] + c * ys[i] + e;
    const double y = b * xs[i] + d * ys[i] + f;
    out = {std::min(out.x0, x), std::min(out.y0, y), std::max(out.x1, x), std::max(out.y1, y)};
  }
  return out;
}

// True for scaling and flipping, or for quarter turns where only b and c are set.
bool Matrix::axis_aligned() const { return (b == 0 && c == 0) || (a == 0 && d == 0); }

// Needs exactly four finite numbers; on false `box` is left untouched. Corners are normalised
// whichever order they come in.
bool read_box(QPDFObjectHandle array, Box& box) {
  if (!array.isArray() || array.getArrayNItems() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber()) return false;
    v[i] = item.getNumericValue();
    if (!std::isfinite(v[i])) return false;
  }
  box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return true;
}

// Needs exactly six finite numbers; on false `matrix` is left untouched.
bool read_matrix(QPDFObjectHandle array, Matrix& matrix) {
  if (!array.isArray() || array.getArrayNItems() != 6) return false;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber()) return false;
    v[i] = item.getNumericValue();
    if (!std::isfinite(v[i])) return false;
  }
  matrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

QPDFObjectHandle own_or_inherited_resources(QPDFObjectHandle object, QPDFObjectHandle inherited) {
  // Takes a stream's dictionary, or the object itself when it is already a dictionary, as a Type 3
  // font is.
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  QPDFObjectHandle own = dict.getKey("/Resources");
  return own.isDictionary() ? own : inherited;
}

std::shared_ptr<const ContentSummary> ContentScanner::scan(QPDFObjectHandle content, QPDFObjectHandle resources) {
  // A page without content draws nothing.
  if (!content.isStream() && !content.isArray()) return std::make_shared<ContentSummary>();
  // A stream with resources of its own always draws with them; otherwise what it draws
  // depends on the resources it is given, which can be told apart only when indirect.
  const bool own = content.isStream() && content.getDict().getKey("/Resources").isDictionary();
  // The second part identifies the resources the content draws with: its own when it has them,
  // else the ones given.
  const Key key{content.getObjGen(), own ? content.getObjGen() : resources.getObjGen()};
  // A direct object has no object number of its own, so different direct objects would share a
  // key; only indirect ones are memoised.
  const bool keep = content.isIndirect() && (own || resources.isIndirect());
  if (keep) {
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    // A finished scan was returned above, so reaching a key already in progress means the content
    // draws itself.
    if (in_progress_.size() >= kDepthLimit || !in_progress_.insert(key).second) {
      throw std::runtime_error("content draws itself or nests too deeply");
    }
  }
  // Removes the key even when parsing or walking throws, so in_progress_ stays consistent. Nothing
  // is memoised for a scan that throws.
  struct Release {
    std::set<Key>& set;
    Key key;
    bool active;
    ~Release() {
      if (active) set.erase(key);
    }
  } release{in_progress_, key, keep};

  OperatorCollector collector;
  QPDFObjectHandle::parseContentStream(content, &collector);
  auto summary = std::make_shared<ContentSummary>();
  Walk(*this, resources, *summary).run(collector.ops);
  if (keep) memo_[key] = summary;
  return summary;
}

// The key's empty second part never matches a memoised scan key, whose second part always names an
// indirect object. The memo ignores `resources`, so an indirect font's result is reused whatever
// it inherits.
std::shared_ptr<const ContentSummary> ContentScanner::scan_type3(QPDFObjectHandle font, QPDFObjectHandle resources) {
  const Key key{font.getObjGen(), QPDFObjGen()};
  if (font.isIndirect()) {
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
  }
  auto summary = std::make_shared<ContentSummary>();
  const QPDFObjectHandle own = own_or_inherited_resources(font, resources);
  QPDFObjectHandle procs = font.getKey("/CharProcs");
  if (procs.isDictionary()) {
    for (auto& [name, proc] : procs.ditems()) {
      if (!proc.isStream()) continue;
      // Each glyph procedure draws with the font's own resources, or the inherited ones when it
      // has none.
      auto inner = scan(proc, own);
      // Names are merged here by hand, since merge_drawn does not carry them.
      for (const auto& [category, names] : inner->names.by_category) {
        summary->names.by_category[category].insert(names.begin(), names.end());
      }
      // Where a glyph lands is unknown, so everything it draws is inexact, seen under an unbounded
      // clip.
      merge_drawn(*summary, *inner, Matrix{}, GraphicsState{}, nullptr, true);
    }
  }
  if (font.isIndirect()) memo_[key] = summary;
  return summary;
}

}  // namespace qm::produce

/*
 * Core of PageWalker. `page` and `appearance` set up a top-level frame, and `step` sends each
 * operator to its family's handler. `nested` runs a stream's operators in a fresh frame, restoring
 * the caller's graphics state afterwards. `follow` runs what a font, pattern or unplaced
 * appearance draws and then demotes those draws. Every stream drawn gets a Draw from `open_draw`
 * with the current matrix and clip. `operators_` and `in_progress_` span the whole walk.
 */
#include "copy/page_walker.h"

#include <stdexcept>

namespace qm::copy {

namespace {

// Streams drawing streams deeper than this are treated as damaged.
constexpr int kDepthLimit = 24;
// Operators followed for one page, nested ones included; past it the page is not read.
constexpr std::size_t kOperatorBudget = 2'000'000;

}  // namespace

void PageWalker::page(QPDFObjectHandle contents, QPDFObjectHandle resources) {
  std::vector<QPDFObjectHandle> parts;
  if (contents.isStream()) parts.push_back(contents);
  if (contents.isArray()) {
    for (QPDFObjectHandle part : contents.aitems()) parts.push_back(part);
  }
  // Operators of all parts come as one sequence, each tagged with the index of the part it came
  // from.
  auto ops = scanner_.ops(contents);
  // Each stream of the page's content is drawn in page space, in the state the stream before
  // left: what it shows under a box is where the box is.
  std::size_t op_index = 0;
  // One frame serves every part, so the graphics-state stack and current path carry from one
  // stream to the next.
  Frame frame{resources, {}, {}};
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // Non-stream parts are skipped but `k` still advances, keeping `k` aligned with each
    // operator's part index.
    if (!parts[k].isStream()) continue;
    Draw& part = open_draw(parts[k]);
    part.known = true;
    // A part of the page content has no box of its own and already lies in page space.
    part.extent = unbounded_box();
    part.to_page = Matrix{};
    // Handlers attribute inline images and similar content to `holder_`.
    holder_ = parts[k].getObjGen();
    while (op_index < ops->size() && (*ops)[op_index].part <= k) step(frame, (*ops)[op_index++], 0);
  }
}

void PageWalker::appearance(const Appearance& shown, QPDFObjectHandle page_resources) {
  QPDFObjectHandle stream = shown.stream;
  if (!stream.isStream()) return;
  QPDFObjectHandle dict = stream.getDict();
  Box bbox;
  Matrix matrix;
  Frame frame{page_resources, {}, {}};
  // Without a readable /BBox the fit cannot be computed, so the draws are kept but their place is
  // unknown.
  if (!read_box(dict.getKey("/BBox"), bbox)) {
    follow(frame, stream, 0, Mode::Unplaced);
    return;
  }
  read_matrix(dict.getKey("/Matrix"), matrix);
  // The appearance's box, through its matrix, is fitted onto the annotation's rectangle.
  const Box mapped = matrix.map(bbox);
  const double w = mapped.x1 - mapped.x0, h = mapped.y1 - mapped.y0;
  // Written as negations so that a NaN width or height also counts as unplaceable.
  if (!(w > 0) || !(h > 0)) {
    follow(frame, stream, 0, Mode::Unplaced);
    return;
  }
  const double rw = shown.rect.x1 - shown.rect.x0, rh = shown.rect.y1 - shown.rect.y0;
  gs_ = GraphicsState{};
  // For example, a box mapped to [0 0 100 50] onto the rectangle [200 300 400 400] scales by 2 and
  // 2 and moves by 200, 300. `gs_` is reset first so nothing from earlier drawing carries in.
  gs_.ctm = Matrix{rw / w, 0, 0, rh / h, shown.rect.x0 - mapped.x0 * rw / w, shown.rect.y0 - mapped.y0 * rh / h};
  draw_form(frame, stream, 0);
}

void PageWalker::step(Frame& frame, const ContentOp& op, int depth) {
  // The budget counts nested operators too, for the whole walker; passing it throws, meaning the
  // page cannot be followed.
  if (++operators_ > kOperatorBudget) throw std::runtime_error("content draws too much");
  switch (kind_of(op.op)) {
    case OpKind::GraphicsState:
      graphics_state_op(frame, op, depth);
      break;
    case OpKind::PathConstruction:
      path_op(frame, op);
      break;
    case OpKind::PathPainting:
    case OpKind::Clipping:
      paint_op(frame, op, depth);
      break;
    case OpKind::Colour:
      colour_op(frame, op, depth);
      break;
    case OpKind::Shading:
      shading_op(frame, op);
      break;
    case OpKind::TextState:
    case OpKind::TextShowing:
      text_state_op(frame, op, depth);
      break;
    case OpKind::XObject:
      xobject_op(frame, op, depth);
      break;
    case OpKind::InlineImage:
      inline_image_op(frame, op);
      break;
    case OpKind::MarkedContent:
      marked_content_op(frame, op);
      break;
    // These operators change nothing this walk records.
    case OpKind::TextObject:  // where text lands is not followed
    case OpKind::TextPositioning:
    case OpKind::Type3Glyph:
    case OpKind::Compatibility:
    case OpKind::Unknown:
      break;
  }
}

// The Draw starts placed and not known. The reference it returns is invalidated by the next push
// onto `out_.draws`.
Draw& PageWalker::open_draw(QPDFObjectHandle stream) {
  Draw draw;
  draw.id = stream.getObjGen();
  draw.clip = gs_.clip;
  draw.to_page = gs_.ctm;
  out_.draws.push_back(draw);
  return out_.draws.back();
}

void PageWalker::nested(QPDFObjectHandle stream, QPDFObjectHandle resources, int depth) {
  if (depth >= kDepthLimit) throw std::runtime_error("content nests too deeply");
  // The engine does not draw a stream inside itself.
  if (!in_progress_.insert(stream.getObjGen()).second) return;
  // Erases the stream from `in_progress_` on any exit, exceptions included.
  struct Leave {
    std::set<QPDFObjGen>& set;
    QPDFObjGen id;
    ~Leave() { set.erase(id); }
  } leave{in_progress_, stream.getObjGen()};
  // The nested stream runs in its own frame with its own resources; the caller's graphics state
  // and holder are restored afterwards.
  const GraphicsState saved = gs_;
  const QPDFObjGen holder = holder_;
  holder_ = stream.getObjGen();
  Frame frame{resources, {}, {}};
  for (const ContentOp& op : *scanner_.ops(stream)) step(frame, op, depth + 1);
  gs_ = saved;
  holder_ = holder;
}

void PageWalker::follow(const Frame& frame, QPDFObjectHandle object, int depth, Mode mode) {
  // Marks where this object's records begin, so `demote` touches only what it added.
  const std::size_t first = out_.draws.size(), inlines = out_.inline_images.size();
  const GraphicsState outer = gs_;
  if (mode == Mode::Carried) ++carried_;
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  // A Type 3 font draws through its glyph procedures; with `glyphs_` set, only those listed are
  // run.
  if (dict.isDictionary() && dict.getKey("/Subtype").isNameAndEquals("/Type3")) {
    QPDFObjectHandle resources = own_or_inherited_resources(object, frame.resources);
    QPDFObjectHandle procs = dict.getKey("/CharProcs");
    if (procs.isDictionary()) {
      for (auto& [glyph, proc] : procs.ditems()) {
        if (!proc.isStream() || (glyphs_ && !glyphs_->count(proc.getObjGen()))) continue;
        open_draw(proc);
        nested(proc, resources, depth);
      }
    }
  } else if (object.isStream()) {
    open_draw(object);
    nested(object, own_or_inherited_resources(object, frame.resources), depth);
  } else if (dict.isDictionary()) {
    // A non-stream dictionary, such as a shading pattern, draws its /Shading with no known area.
    draw_shading(dict.getKey("/Shading"), Box{}, false);
  }
  if (mode == Mode::Carried) --carried_;
  gs_ = outer;
  demote(first, inlines, mode);
}

// Everything added inside a followed object loses `known`. Carried records also lose `placed`,
// while Unplaced ones stay placed.
void PageWalker::demote(std::size_t first, std::size_t inlines, Mode mode) {
  for (std::size_t i = inlines; i < out_.inline_images.size(); ++i) {
    out_.inline_images[i].known = false;
    if (mode == Mode::Carried) out_.inline_images[i].placed = false;
  }
  for (std::size_t i = first; i < out_.draws.size(); ++i) {
    Draw& d = out_.draws[i];
    if (mode == Mode::Carried) d.placed = false;
    d.known = false;
  }
}

// Returns null when the name is not a name, the frame has no resources, or the category is
// missing. Names keep their slash, matching the dictionary keys.
QPDFObjectHandle PageWalker::resource(const Frame& frame, const char* category, QPDFObjectHandle name) {
  QPDFObjectHandle resources = frame.resources;
  if (!name.isName() || !resources.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle dict = resources.getKey(category);
  if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
  return dict.getKey(name.getName());
}

}  // namespace qm::copy

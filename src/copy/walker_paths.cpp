// Paths as the page walker follows them: the area painting covers and the clip it leaves,
// and the patterns and shadings that paint there.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "copy/page_walker.h"

namespace qm::copy {

void PageWalker::path_op(Frame& frame, const ContentOp& op) {
  double v[6];
  PathBounds& path = frame.path;
  auto read = [&](std::size_t count) {
    if (!numbers_from_end(op, count, v)) throw std::runtime_error("a path the engine reads otherwise");
  };
  switch (op.op) {
    case Op::Rectangle:
      if (!numbers_from_end(op, 4, v)) throw std::runtime_error("a rectangle the engine reads otherwise");
      path.add_rect(gs_.ctm, Box{std::min(v[0], v[0] + v[2]), std::min(v[1], v[1] + v[3]), std::max(v[0], v[0] + v[2]),
                                 std::max(v[1], v[1] + v[3])});
      break;
    case Op::MoveTo:
    case Op::LineTo:
      read(2);
      path.add_point(gs_.ctm, v[0], v[1]);
      path.other = true;
      break;
    case Op::CurveTo:
      read(6);
      for (int i = 0; i < 6; i += 2) path.add_point(gs_.ctm, v[i], v[i + 1]);
      path.other = true;
      break;
    case Op::CurveToV:
    case Op::CurveToY:
      read(4);
      path.add_point(gs_.ctm, v[0], v[1]);
      path.add_point(gs_.ctm, v[2], v[3]);
      path.other = true;
      break;
    case Op::ClosePath:
      path.other = path.other || path.rects > 0;
      break;
    default:
      break;
  }
}

void PageWalker::paint_op(Frame& frame, const ContentOp& op, int depth) {
  switch (op.op) {
    case Op::Clip:
    case Op::ClipEvenOdd:
      clip_pending_ = true;
      break;
    case Op::EndPath:
      end_path(frame, false, false, depth);
      break;
    case Op::Fill:
    case Op::FillObsolete:
    case Op::FillEvenOdd:
      end_path(frame, true, false, depth);
      break;
    case Op::Stroke:
    case Op::CloseStroke:
      end_path(frame, false, true, depth);
      break;
    default:  // B B* b b*
      end_path(frame, true, true, depth);
      break;
  }
}

void PageWalker::end_path(Frame& frame, bool fill, bool stroke, int depth) {
  if (fill || stroke) {
    const bool known = frame.path.any;
    const Box area = known ? frame.path.painted(gs_, stroke) : Box{};
    if (fill) paint_with(frame, gs_.fill_pattern, area, known, depth);
    if (stroke) paint_with(frame, gs_.stroke_pattern, area, known, depth);
  }
  if (clip_pending_) frame.path.clip(gs_);
  clip_pending_ = false;
  frame.path = PathBounds{};
}

// A pattern or shading fills `area`; what it draws lands there.
void PageWalker::paint_with(const Frame& frame, QPDFObjectHandle pattern, const Box& area, bool known, int depth) {
  if (!pattern.isInitialized() || pattern.isNull()) return;
  QPDFObjectHandle dict = pattern.isStream() ? pattern.getDict() : pattern;
  if (!dict.isDictionary()) return;
  if (!pattern.isStream()) {
    draw_shading(dict.getKey("/Shading"), area, known);
    return;
  }
  Draw& draw = open_draw(pattern);
  draw.known = known;
  draw.extent = area;
  if (!known) {
    follow(frame, pattern, depth, Mode::Unplaced);
    return;
  }
  const GraphicsState outer = gs_;
  Matrix matrix;  // pattern space starts at the page's default space
  read_matrix(dict.getKey("/Matrix"), matrix);
  gs_.ctm = matrix;
  gs_.clip = area;
  nested_bounded(pattern, own_or_inherited_resources(pattern, frame.resources), depth, area);
  gs_ = outer;
}

// What a pattern cell draws lands within the painted area, wherever the cell repeats.
void PageWalker::nested_bounded(QPDFObjectHandle stream, QPDFObjectHandle resources, int depth, const Box& area) {
  const std::size_t first = out_.draws.size(), inlines = out_.inline_images.size();
  nested(stream, resources, depth);
  // Where in the area each repeat of an inline image lands is not followed.
  for (std::size_t i = inlines; i < out_.inline_images.size(); ++i) out_.inline_images[i].known = false;
  for (std::size_t i = first; i < out_.draws.size(); ++i) {
    Draw& d = out_.draws[i];
    if (!d.placed) continue;
    d.known = true;
    d.extent = area;
  }
}

void PageWalker::shading_op(const Frame& frame, const ContentOp& op) {
  // A shading fills the clip in force.
  QPDFObjectHandle shading = resource(frame, "/Shading", operand_from_end(op, 0));
  const Box& c = gs_.clip;
  const bool known = std::isfinite(c.x0) && std::isfinite(c.x1) && std::isfinite(c.y0) && std::isfinite(c.y1);
  draw_shading(shading, c, known);
}

// Every stream a shading holds (its functions) lands where it paints.
void PageWalker::draw_shading(QPDFObjectHandle shading, const Box& area, bool known) {
  if (!shading.isInitialized() || shading.isNull()) return;
  std::set<QPDFObjGen> streams;
  reachable_streams(shading, streams);
  if (shading.isIndirect()) streams.insert(shading.getObjGen());
  for (const QPDFObjGen& id : streams) {
    Draw draw;
    draw.id = id;
    draw.known = known;
    draw.extent = area;
    draw.clip = gs_.clip;
    draw.to_page = gs_.ctm;
    out_.draws.push_back(draw);
  }
}

}  // namespace qm::copy

// The graphics state, colours and marked content as the page walker follows them: what
// decides where later drawing lands, which patterns paint, and which content is optional.

#include <stdexcept>

#include "copy/page_walker.h"

namespace qm::copy {

void PageWalker::graphics_state_op(Frame& frame, const ContentOp& op, int depth) {
  double v[6];
  switch (op.op) {
    case Op::Save:
      frame.stack.push_back(gs_);
      break;
    case Op::Restore:
      if (!frame.stack.empty()) {
        gs_ = frame.stack.back();
        frame.stack.pop_back();
      }
      break;
    case Op::Transform:
      if (!numbers_from_end(op, 6, v)) throw std::runtime_error("a matrix the engine reads otherwise");
      gs_.ctm = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}.then(gs_.ctm);
      break;
    case Op::LineWidth:
      if (numbers_from_end(op, 1, v)) gs_.line_width = v[0];
      break;
    case Op::SetGraphicsState:
      set_graphics_state(frame, operand_from_end(op, 0), depth);
      break;
    default:  // line style, intent and flatness move nothing
      break;
  }
}

void PageWalker::set_graphics_state(Frame& frame, QPDFObjectHandle name, int depth) {
  QPDFObjectHandle state = resource(frame, "/ExtGState", name);
  if (!state.isDictionary()) return;
  QPDFObjectHandle width = state.getKey("/LW");
  if (width.isNumber()) gs_.line_width = width.getNumericValue();
  QPDFObjectHandle font = state.getKey("/Font");
  if (font.isArray() && font.getArrayNItems() == 2) set_font(frame, font.getArrayItem(0), depth);
  // A soft mask's group is drawn in the space in force when the mask is set.
  QPDFObjectHandle mask = state.getKey("/SMask");
  if (mask.isDictionary() && mask.getKey("/G").isStream()) draw_form(frame, mask.getKey("/G"), depth);
}

void PageWalker::colour_op(const Frame& frame, const ContentOp& op, int depth) {
  switch (op.op) {
    case Op::FillGray:
    case Op::FillRgb:
    case Op::FillCmyk:
    case Op::FillSpace:
      gs_.fill_pattern = QPDFObjectHandle::newNull();
      break;
    case Op::StrokeGray:
    case Op::StrokeRgb:
    case Op::StrokeCmyk:
    case Op::StrokeSpace:
      gs_.stroke_pattern = QPDFObjectHandle::newNull();
      break;
    case Op::FillColourN:
    case Op::StrokeColourN: {
      QPDFObjectHandle name = operand_from_end(op, 0);
      QPDFObjectHandle pattern = name.isName() ? resource(frame, "/Pattern", name) : QPDFObjectHandle::newNull();
      (op.op == Op::FillColourN ? gs_.fill_pattern : gs_.stroke_pattern) = pattern;
      // Chosen, a pattern is carried with the page whether or not anything paints with it.
      if (!pattern.isNull()) follow(frame, pattern, depth, Mode::Carried);
      break;
    }
    default:  // sc and SC keep the pattern chosen
      break;
  }
}

void PageWalker::marked_content_op(const Frame& frame, const ContentOp& op) {
  if (op.op != Op::BeginMarkedProps && op.op != Op::MarkPointProps) return;
  if (!operand_from_end(op, 1).isNameAndEquals("/OC")) return;
  QPDFObjectHandle properties = operand_from_end(op, 0);
  mark_optional(properties.isName() ? resource(frame, "/Properties", properties) : properties);
}

// The engine reads a membership that is no dictionary as none, one without a type as a group,
// and any other as a membership dictionary, which with neither groups nor an expression shows
// its content.
void PageWalker::mark_optional(QPDFObjectHandle membership) {
  if (!membership.isDictionary()) return;
  QPDFObjectHandle type = membership.getKey("/Type");
  if (!type.isName() || type.isNameAndEquals("/OCG")) {
    out_.optional_content = true;
    return;
  }
  QPDFObjectHandle groups = membership.getKey("/OCGs");
  const bool has_groups = groups.isDictionary() || (groups.isArray() && groups.getArrayNItems() > 0);
  if (has_groups || membership.hasKey("/VE")) out_.optional_content = true;
}

}  // namespace qm::copy

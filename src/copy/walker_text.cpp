// Text as the page walker follows it: where it lands is not followed, only what showing it
// draws: the glyph procedures of Type 3 fonts and the patterns that fill text.

#include <stdexcept>
#include <string>

#include "copy/page_walker.h"

namespace qm::copy {

namespace {

std::string identity_or_none(QPDFObjectHandle object) {
  if (!object.isInitialized() || object.isNull()) return {};
  return object.isIndirect() ? "@" + object.getObjGen().unparse(' ') : object.unparse();
}

}  // namespace

void PageWalker::text_state_op(const Frame& frame, const ContentOp& op, int depth) {
  double mode = 0;
  switch (op.op) {
    case Op::Font:
      set_font(frame, resource(frame, "/Font", operand_from_end(op, 1)), depth);
      break;
    case Op::RenderMode:
      if (!numbers_from_end(op, 1, &mode)) throw std::runtime_error("a text mode the engine reads otherwise");
      gs_.text_mode = static_cast<int>(mode);
      break;
    case Op::ShowText:
    case Op::ShowArray:
    case Op::NextLineShow:
    case Op::SpacedShow:
      show_text(frame, depth);
      break;
    default:  // spacings, scale, leading and rise move text, which is not followed
      break;
  }
}

void PageWalker::set_font(const Frame& frame, QPDFObjectHandle font, int depth) {
  gs_.type3 = QPDFObjectHandle::newNull();
  if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3")) {
    // Chosen, a Type 3 font is carried with the page whether or not text shows with it.
    follow(frame, font, depth, Mode::Carried);
    gs_.type3 = font;
  }
}

void PageWalker::show_text(const Frame& frame, int depth) {
  if (gs_.type3.isDictionary()) {
    // Where each glyph lands is not followed: every glyph procedure lands anywhere. Text shown
    // again with the same font, resources, patterns, text mode and matrix draws the same
    // streams, and is followed once; but text shown while a font is only chosen is carried,
    // and must be followed again where it is drawn.
    const Matrix& m = gs_.ctm;
    std::string again = identity_or_none(gs_.type3) + "|" + std::to_string(resources_number(frame.resources)) + "|" +
                        std::to_string(gs_.text_mode) + "|" + identity_or_none(gs_.fill_pattern) + "|" +
                        identity_or_none(gs_.stroke_pattern) + (carried_ > 0 ? "|carried" : "|drawn");
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) again += "|" + std::to_string(v);
    if (type3_followed_.insert(again).second) follow(frame, gs_.type3, depth, Mode::Unplaced);
  }
  if (gs_.text_paints() && gs_.fill_pattern.isInitialized() && !gs_.fill_pattern.isNull()) {
    follow(frame, gs_.fill_pattern, depth, Mode::Unplaced);
  }
}

// A number for each resources dictionary met on the page.
std::size_t PageWalker::resources_number(QPDFObjectHandle resources) {
  for (std::size_t i = 0; i < resources_seen_.size(); ++i) {
    if (resources_seen_[i].isSameObjectAs(resources)) return i;
  }
  resources_seen_.push_back(resources);
  return resources_seen_.size() - 1;
}

}  // namespace qm::copy

// Forms and images as the page walker follows them: a form is run in its own space within its
// box, an image lands on the unit square, and an inline image is followed only where the
// engine ends it as the content parser did.

#include <stdexcept>

#include "copy/inline_image_end.h"
#include "copy/page_walker.h"

namespace qm::copy {

void PageWalker::xobject_op(Frame& frame, const ContentOp& op, int depth) {
  QPDFObjectHandle x = resource(frame, "/XObject", operand_from_end(op, 0));
  if (!x.isStream()) return;
  QPDFObjectHandle dict = x.getDict();
  if (dict.hasKey("/OC")) mark_optional(dict.getKey("/OC"));
  QPDFObjectHandle subtype = dict.getKey("/Subtype");
  if (subtype.isNameAndEquals("/Form")) {
    draw_form(frame, x, depth);
  } else if (subtype.isNameAndEquals("/Image")) {
    draw_image(x);
  }
}

void PageWalker::draw_form(Frame& frame, QPDFObjectHandle form, int depth) {
  QPDFObjectHandle dict = form.getDict();
  Box bbox;
  Matrix matrix;
  const bool has_box = read_box(dict.getKey("/BBox"), bbox);
  const bool has_matrix = read_matrix(dict.getKey("/Matrix"), matrix) || !dict.hasKey("/Matrix");
  const Matrix through = matrix.then(gs_.ctm);
  Draw& draw = open_draw(form);
  draw.known = has_box && has_matrix;
  draw.extent = has_box ? through.map(bbox) : unbounded_box();
  draw.to_page = through;

  const GraphicsState outer = gs_;
  gs_.ctm = through;
  if (has_box) gs_.clip_to(through, bbox);
  nested(form, own_or_inherited_resources(form, frame.resources), depth);
  gs_ = outer;
}

void PageWalker::draw_image(QPDFObjectHandle image) {
  QPDFObjectHandle dict = image.getDict();
  Draw& draw = open_draw(image);
  draw.known = true;
  draw.extent = gs_.ctm.map(Box{0, 0, 1, 1});
  const Draw seen = draw;
  // A mask is seen only through the image it masks, where the image lands.
  for (const char* key : {"/SMask", "/Mask"}) {
    QPDFObjectHandle mask = dict.getKey(key);
    if (!mask.isStream()) continue;
    Draw as_mask = seen;
    as_mask.id = mask.getObjGen();
    out_.draws.push_back(as_mask);
  }
}

void PageWalker::inline_image_op(const Frame& frame, const ContentOp& op) {
  if (op.op == Op::ImageData) {
    last_inline_dict_ = op.operands;
    return;
  }
  if (op.op != Op::EndImage || op.operands.empty()) return;
  QPDFObjectHandle image = op.operands.back();
  if (!image.isInlineImage()) return;
  if (!inline_image_reads_alike(last_inline_dict_, image.getInlineImageValue(), frame.resources)) {
    throw std::runtime_error("an inline image the engine reads otherwise");
  }
  out_.inline_images.push_back(
      {holder_, last_inline_dict_, image, true, true, gs_.ctm.map(Box{0, 0, 1, 1}), gs_.clip, gs_.ctm});
}

}  // namespace qm::copy

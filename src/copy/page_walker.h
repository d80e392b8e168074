#pragma once
// Follows what one page draws, operator by operator, into a PageDrawing: the content of the
// page, and every stream it draws in turn, each run in a state of its own. One handler per
// family of operators, in files of their own: the graphics state, colours and marked content
// (walker_state.cpp), paths and what paints them (walker_paths.cpp), text and Type 3 glyphs
// (walker_text.cpp), forms and images (walker_objects.cpp).

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "copy/content_scan.h"
#include "copy/graphics_state.h"
#include "copy/page_drawing.h"

namespace qm::copy {

class PageWalker {
 public:
  // With `glyphs`, a Type 3 font draws only those of its glyph procedures.
  PageWalker(ContentScanner& scanner, PageDrawing& out, const std::set<QPDFObjGen>* glyphs = nullptr)
      : scanner_(scanner), out_(out), glyphs_(glyphs) {}

  // The page's content, each of its streams drawn in page space.
  void page(QPDFObjectHandle contents, QPDFObjectHandle resources);
  // An annotation's appearance, fitted onto its rectangle.
  void appearance(const Appearance& shown, QPDFObjectHandle page_resources);

 private:
  // What one stream being run holds besides the graphics state.
  struct Frame {
    QPDFObjectHandle resources;
    std::vector<GraphicsState> stack;
    PathBounds path;
  };
  // How what a followed object draws lands: carried along without a place (a pattern or font
  // chosen), or drawn where it cannot be told.
  enum class Mode { Carried, Unplaced };

  // page_walker.cpp
  void step(Frame& frame, const ContentOp& op, int depth);
  Draw& open_draw(QPDFObjectHandle stream);
  void nested(QPDFObjectHandle stream, QPDFObjectHandle resources, int depth);
  void follow(const Frame& frame, QPDFObjectHandle object, int depth, Mode mode);
  void demote(std::size_t first, std::size_t inlines, Mode mode);
  static QPDFObjectHandle resource(const Frame& frame, const char* category, QPDFObjectHandle name);

  // walker_state.cpp
  void graphics_state_op(Frame& frame, const ContentOp& op, int depth);
  void set_graphics_state(Frame& frame, QPDFObjectHandle name, int depth);
  void colour_op(const Frame& frame, const ContentOp& op, int depth);
  void marked_content_op(const Frame& frame, const ContentOp& op);
  void mark_optional(QPDFObjectHandle membership);

  // walker_paths.cpp
  void path_op(Frame& frame, const ContentOp& op);
  void paint_op(Frame& frame, const ContentOp& op, int depth);
  void end_path(Frame& frame, bool fill, bool stroke, int depth);
  void paint_with(const Frame& frame, QPDFObjectHandle pattern, const Box& area, bool known, int depth);
  void nested_bounded(QPDFObjectHandle stream, QPDFObjectHandle resources, int depth, const Box& area);
  void shading_op(const Frame& frame, const ContentOp& op);
  void draw_shading(QPDFObjectHandle shading, const Box& area, bool known);

  // walker_text.cpp
  void text_state_op(const Frame& frame, const ContentOp& op, int depth);
  void set_font(const Frame& frame, QPDFObjectHandle font, int depth);
  void show_text(const Frame& frame, int depth);
  std::size_t resources_number(QPDFObjectHandle resources);

  // walker_objects.cpp
  void xobject_op(Frame& frame, const ContentOp& op, int depth);
  void draw_form(Frame& frame, QPDFObjectHandle form, int depth);
  void draw_image(QPDFObjectHandle image);
  void inline_image_op(const Frame& frame, const ContentOp& op);

  ContentScanner& scanner_;
  PageDrawing& out_;
  const std::set<QPDFObjGen>* glyphs_;
  GraphicsState gs_;
  std::set<QPDFObjGen> in_progress_;                // streams being run, which do not draw themselves
  std::set<std::string> type3_followed_;            // text shown with a Type 3 font, as its glyphs draw alike
  std::vector<QPDFObjectHandle> resources_seen_;    // resource dictionaries met, by number
  std::vector<QPDFObjectHandle> last_inline_dict_;  // the operands of the last ID
  QPDFObjGen holder_;                               // the stream whose operators are being followed
  int carried_ = 0;  // within what a chosen font or pattern draws, carried along without a place
  std::size_t operators_ = 0;
  bool clip_pending_ = false;
};

}  // namespace qm::copy

#include "copy/page_drawing.h"

#include <qpdf/Buffer.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "copy/inline_image_end.h"

namespace qm::copy {

namespace {

// Streams drawing streams deeper than this are treated as damaged.
constexpr int kDepthLimit = 24;
// Operators followed for one page, nested ones included; past it the page is not read.
constexpr std::size_t kOperatorBudget = 2'000'000;
// Objects visited when listing what a damaged page may reach.
constexpr std::size_t kReachBudget = 200'000;

// Parts of the graphics state a stream may take from whoever draws it.
enum Inherits : unsigned {
  kFill = 1,
  kStroke = 2,
  kFont = 4,
  kTextMode = 8,
  kLineWidth = 16,
  kTc = 32,
  kTw = 64,
  kTz = 128,
  kTL = 256,
  kTs = 512,
  kEverything = 1023
};

std::string operands_text(const ContentOp& op) {
  std::string out;
  for (QPDFObjectHandle operand : op.operands) out += operand.unparse() + " ";
  return out;
}

// What `ops` uses of the state it inherits before setting it itself: painting, text or a
// nested form before the matching operator. Nesting of q and Q is not followed, which can
// only find more.
unsigned inherited_use(const ContentOps& ops) {
  unsigned set = 0, used = 0;
  bool strokes_text = true;  // until a text mode that only fills is set
  auto use = [&](unsigned parts) { used |= parts & ~set; };
  auto shows = [&] {
    return kFill | kFont | kTextMode | kTc | kTw | kTz | kTs | (strokes_text ? kStroke | kLineWidth : 0u);
  };
  for (const ContentOp& op : ops) {
    switch (op.op) {
      case Op::FillGray:
      case Op::FillRgb:
      case Op::FillCmyk:
      case Op::FillSpace:
        set |= kFill;
        break;
      case Op::StrokeGray:
      case Op::StrokeRgb:
      case Op::StrokeCmyk:
      case Op::StrokeSpace:
        set |= kStroke;
        break;
      case Op::Font:
        set |= kFont;
        break;
      case Op::RenderMode: {
        set |= kTextMode;
        double mode = 0;
        strokes_text = !numbers_from_end(op, 1, &mode) || !(mode == 0 || mode == 3 || mode == 7);
        break;
      }
      case Op::LineWidth:
        set |= kLineWidth;
        break;
      case Op::CharSpacing:
        set |= kTc;
        break;
      case Op::WordSpacing:
        set |= kTw;
        break;
      case Op::HorizScale:
        set |= kTz;
        break;
      case Op::Leading:
      case Op::MoveTextLead:  // sets the leading to what it moves down
        set |= kTL;
        break;
      case Op::Rise:
        set |= kTs;
        break;
      case Op::Fill:
      case Op::FillObsolete:
      case Op::FillEvenOdd:
      case Op::EndImage:
        use(kFill);
        break;
      case Op::Stroke:
      case Op::CloseStroke:
        use(kStroke | kLineWidth);
        break;
      case Op::FillStroke:
      case Op::FillStrokeEO:
      case Op::CloseFillStroke:
      case Op::CloseFillStrokeEO:
        use(kFill | kStroke | kLineWidth);
        break;
      case Op::ShowText:
      case Op::ShowArray:
        use(shows());
        break;
      case Op::NextLineShow:
        use(shows() | kTL);
        break;
      case Op::SpacedShow:  // sets word and character spacing before it moves and shows
        set |= kTc | kTw;
        use(shows() | kTL);
        break;
      case Op::NextLine:
        use(kTL);
        break;
      case Op::XObject:
      case Op::Shade:
      case Op::SetGraphicsState:
        use(kEverything);
        break;
      default:
        break;
    }
  }
  return used;
}

// The text parameters a stream may inherit, as the engine reads them.
struct TextState {
  double char_spacing = 0, word_spacing = 0, scale = 100, leading = 0, rise = 0;
  std::string unread;  // operands of text parameters that are not numbers, by operator

  void set(double& field, const ContentOp& op, const char* name) {
    double v = 0;
    if (numbers_from_end(op, 1, &v)) {
      field = v;
    } else {
      unread += std::string(name) + " " + operands_text(op) + ";";
    }
  }
  std::string identity(unsigned parts) const {
    std::string out;
    auto add = [&](unsigned part, const char* name, double value) {
      if (parts & part) out += std::string(name) + " " + std::to_string(value) + " ";
    };
    add(kTc, "Tc", char_spacing);
    add(kTw, "Tw", word_spacing);
    add(kTz, "Tz", scale);
    add(kTL, "TL", leading);
    add(kTs, "Ts", rise);
    if (parts & (kTc | kTw | kTz | kTL | kTs)) out += unread;
    return out;
  }
};

struct GraphicsState {
  Matrix ctm;
  Box clip = unbounded_box();
  bool clip_rect = true;
  double fill_alpha = 1, stroke_alpha = 1;
  bool blend_normal = true;
  bool soft_mask = false;
  bool transfer = false;
  int text_mode = 0;
  double line_width = 1;
  std::string fill = "g0", stroke = "G0", font;
  TextState text;
  QPDFObjectHandle fill_pattern, stroke_pattern, type3;

  bool plain() const { return fill_alpha == 1 && stroke_alpha == 1 && blend_normal && !soft_mask && !transfer; }
  bool text_paints() const { return text_mode != 3 && text_mode != 7; }
  std::string inherited(unsigned parts = kEverything) const {
    std::string out;
    if (parts & kFill) out += fill;
    out += "|";
    if (parts & kStroke) out += stroke;
    out += "|";
    if (parts & kFont) out += font;
    out += "|";
    out += text.identity(parts);
    out += "|";
    if (parts & kTextMode) out += std::to_string(text_mode);
    out += "|";
    if (parts & kLineWidth) out += std::to_string(line_width);
    return out;
  }
};

// A colour operator with its operands, as the state it sets.
std::string colour_text(const ContentOp& op) {
  static const std::map<Op, const char*> names = {
      {Op::FillGray, "g"},    {Op::FillRgb, "rg"},      {Op::FillCmyk, "k"},      {Op::FillSpace, "cs"},
      {Op::FillColour, "sc"}, {Op::FillColourN, "scn"}, {Op::StrokeGray, "G"},    {Op::StrokeRgb, "RG"},
      {Op::StrokeCmyk, "K"},  {Op::StrokeSpace, "CS"},  {Op::StrokeColour, "SC"}, {Op::StrokeColourN, "SCN"}};
  return std::string(names.at(op.op)) + " " + operands_text(op);
}

std::string identity(QPDFObjectHandle object) {
  if (object.isIndirect()) return "@" + object.getObjGen().unparse(' ');
  return object.unparse();
}

std::string identity_or_none(QPDFObjectHandle object) {
  return object.isInitialized() && !object.isNull() ? identity(object) : std::string();
}

// What the named resources of a stream resolve to: streams drawn with different resources
// under the same names draw different things.
std::string resources_identity(QPDFObjectHandle resources, const ResourceNames& names) {
  std::string out;
  for (const auto& [category, used] : names.by_category) {
    QPDFObjectHandle dict = resources.isDictionary() ? resources.getKey(category) : QPDFObjectHandle::newNull();
    for (const std::string& name : used) {
      out += category + name + "=";
      if (dict.isDictionary() && dict.hasKey(name)) out += identity(dict.getKey(name));
      out += ";";
    }
  }
  return out;
}

class Walker {
 public:
  Walker(ContentScanner& scanner, PageDrawing& out, const std::set<QPDFObjGen>& unseen,
         const std::set<QPDFObjGen>* glyphs = nullptr)
      : scanner_(scanner), out_(out), unseen_(unseen), glyphs_(glyphs) {}

  void page(QPDFObjectHandle contents, QPDFObjectHandle resources) {
    std::vector<QPDFObjectHandle> parts;
    if (contents.isStream()) parts.push_back(contents);
    if (contents.isArray()) {
      for (QPDFObjectHandle part : contents.aitems()) parts.push_back(part);
    }
    auto ops = scanner_.ops(contents);
    const std::string names = resources_identity(resources, scanner_.names_of(contents));
    // Each stream of the page's content is drawn in page space; what it shows under a box
    // is where the box is.
    std::size_t op_index = 0;
    Frame frame{resources, {}, {}};
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (!parts[k].isStream()) continue;
      Draw& part = open_draw(parts[k], "page:" + names + "|" + gs_.inherited(), gs_.plain() && gs_.text_paints());
      part.known = true;
      part.extent = unbounded_box();
      part.to_page = Matrix{};
      const std::size_t at = out_.draws.size() - 1;
      holder_ = parts[k].getObjGen();
      while (op_index < ops->size() && (*ops)[op_index].part <= k) step(frame, (*ops)[op_index++], 0);
      out_.draws[at].end = out_.paints.size();
    }
  }

  void appearance(const Appearance& shown, QPDFObjectHandle page_resources) {
    QPDFObjectHandle stream = shown.stream;
    if (!stream.isStream()) return;
    QPDFObjectHandle dict = stream.getDict();
    Box bbox;
    Matrix matrix;
    const Frame frame{page_resources, {}, {}};
    if (!read_box(dict.getKey("/BBox"), bbox)) {
      follow(frame, stream, 0, Mode::Unplaced);
      return;
    }
    read_matrix(dict.getKey("/Matrix"), matrix);
    // The appearance's box, through its matrix, is fitted onto the annotation's rectangle.
    const Box mapped = matrix.map(bbox);
    const double w = mapped.x1 - mapped.x0, h = mapped.y1 - mapped.y0;
    if (!(w > 0) || !(h > 0)) {
      follow(frame, stream, 0, Mode::Unplaced);
      return;
    }
    const Matrix fit{(shown.rect.x1 - shown.rect.x0) / w,
                     0,
                     0,
                     (shown.rect.y1 - shown.rect.y0) / h,
                     shown.rect.x0 - mapped.x0 * (shown.rect.x1 - shown.rect.x0) / w,
                     shown.rect.y0 - mapped.y0 * (shown.rect.y1 - shown.rect.y0) / h};
    gs_ = GraphicsState{};
    gs_.ctm = fit;
    Frame at_page{page_resources, {}, {}};
    draw_form(at_page, stream, 0);
  }

 private:
  struct Path {
    Box bounds{0, 0, -1, -1};
    bool any = false;
    int rects = 0;
    bool other = false;
    Box rect;
  };
  struct Frame {
    QPDFObjectHandle resources;
    std::vector<GraphicsState> stack;
    Path path;
  };

  Draw& open_draw(QPDFObjectHandle stream, std::string env, bool plain) {
    Draw draw;
    draw.id = stream.getObjGen();
    draw.env = std::move(env);
    draw.plain = plain && not_plain_ == 0;
    draw.clip = gs_.clip;
    draw.clip_rect = gs_.clip_rect;
    draw.to_page = gs_.ctm;
    draw.begin = draw.end = out_.paints.size();
    out_.draws.push_back(std::move(draw));
    return out_.draws.back();
  }

  enum class Mode { Carried, Unplaced };

  // Applies `mode` to what was drawn and painted from `draw`, `paint` and `inlines` (inline
  // images) on: carried along without a place (a pattern or font chosen), or drawn where it
  // cannot be told.
  void demote(std::size_t draw, std::size_t painted, std::size_t inlines, Mode mode) {
    for (std::size_t i = inlines; i < out_.inline_images.size(); ++i) {
      out_.inline_images[i].known = false;
      if (mode == Mode::Carried) out_.inline_images[i].placed = false;
    }
    for (std::size_t i = draw; i < out_.draws.size(); ++i) {
      Draw& d = out_.draws[i];
      d.plain = false;
      if (mode == Mode::Carried) d.placed = false;
      d.known = false;
    }
    if (mode == Mode::Carried) {
      for (Draw& d : out_.draws) d.end = std::min(d.end, painted);
      out_.paints.resize(painted);
    } else {
      for (std::size_t i = painted; i < out_.paints.size(); ++i) out_.paints[i].known = false;
    }
  }

  // What a pattern or Type 3 font draws, followed without a place.
  void follow(const Frame& frame, QPDFObjectHandle object, int depth, Mode mode) {
    const std::size_t first = out_.draws.size(), painted = out_.paints.size(), inlines = out_.inline_images.size();
    const GraphicsState outer = gs_;
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (dict.isDictionary() && dict.getKey("/Subtype").isNameAndEquals("/Type3")) {
      QPDFObjectHandle resources = own_or_inherited_resources(object, frame.resources);
      QPDFObjectHandle procs = dict.getKey("/CharProcs");
      if (procs.isDictionary()) {
        for (auto& [glyph, proc] : procs.ditems()) {
          if (!proc.isStream() || (glyphs_ && !glyphs_->count(proc.getObjGen()))) continue;
          open_draw(proc, "", false);
          nested(proc, resources, depth);
        }
      }
    } else if (object.isStream()) {
      open_draw(object, "", false);
      nested(object, own_or_inherited_resources(object, frame.resources), depth);
    } else if (dict.isDictionary()) {
      draw_shading(dict.getKey("/Shading"), Box{}, false);
    }
    gs_ = outer;
    demote(first, painted, inlines, mode);
  }

  void paint(const Box& extent, bool known) {
    Paint p;
    p.known = known;
    p.extent = extent;
    out_.paints.push_back(p);
  }

  QPDFObjectHandle resource(const Frame& frame, const char* category, QPDFObjectHandle name) {
    QPDFObjectHandle resources = frame.resources;
    if (!name.isName() || !resources.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle dict = resources.getKey(category);
    if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
    return dict.getKey(name.getName());
  }

  // The engine reads a membership that is no dictionary as none, one without a type as a
  // group, and any other as a membership dictionary, which with no groups shows its content.
  void mark_optional(QPDFObjectHandle membership) {
    if (!membership.isDictionary()) return;
    QPDFObjectHandle type = membership.getKey("/Type");
    if (!type.isName() || type.isNameAndEquals("/OCG")) {
      out_.optional_content = true;
      return;
    }
    QPDFObjectHandle groups = membership.getKey("/OCGs");
    const bool has_groups = groups.isDictionary() || (groups.isArray() && groups.getArrayNItems() > 0);
    if (membership.hasKey("/VE")) {
      out_.optional_content = out_.optional_not_plain = true;
    } else if (has_groups) {
      out_.optional_content = true;
      // Policies that hide what belongs to groups that are on.
      QPDFObjectHandle policy = membership.getKey("/P");
      if (policy.isNameAndEquals("/AllOff") || policy.isNameAndEquals("/AnyOff") ||
          (policy.isName() && !policy.isNameAndEquals("/AnyOn") && !policy.isNameAndEquals("/AllOn"))) {
        out_.optional_not_plain = true;
      }
    }
  }

  // Runs a nested stream in a state of its own; the caller's state comes back afterwards.
  void nested(QPDFObjectHandle stream, QPDFObjectHandle resources, int depth) {
    if (depth >= kDepthLimit) throw std::runtime_error("content nests too deeply");
    // The engine does not draw a stream inside itself.
    if (!in_progress_.insert(stream.getObjGen()).second) return;
    struct Leave {
      std::set<QPDFObjGen>& set;
      QPDFObjGen id;
      ~Leave() { set.erase(id); }
    } leave{in_progress_, stream.getObjGen()};
    const GraphicsState saved = gs_;
    const QPDFObjGen holder = holder_;
    holder_ = stream.getObjGen();
    Frame frame{resources, {}, {}};
    for (const ContentOp& op : *scanner_.ops(stream)) step(frame, op, depth + 1);
    gs_ = saved;
    holder_ = holder;
  }

  void draw_form(Frame& frame, QPDFObjectHandle form, int depth) {
    QPDFObjectHandle dict = form.getDict();
    Box bbox;
    Matrix matrix;
    const bool has_box = read_box(dict.getKey("/BBox"), bbox);
    const bool has_matrix = read_matrix(dict.getKey("/Matrix"), matrix) || !dict.hasKey("/Matrix");
    const Matrix through = matrix.then(gs_.ctm);
    QPDFObjectHandle resources = own_or_inherited_resources(form, frame.resources);
    std::string env = has_own_resources(form) ? "own" : resources_identity(resources, scanner_.names_of(form));
    const bool unseen = unseen_.count(form.getObjGen()) > 0;
    const unsigned uses = inherited_use(*scanner_.ops(form));
    const bool text_hidden = (uses & kTextMode) && !gs_.text_paints();
    Draw& draw = open_draw(form, env + "|" + gs_.inherited(uses), gs_.plain() && !text_hidden && !unseen);
    draw.known = has_box && has_matrix;
    draw.extent = has_box ? through.map(bbox) : unbounded_box();
    draw.to_page = through;
    const std::size_t at = out_.draws.size() - 1;

    const GraphicsState outer = gs_;
    gs_.ctm = through;
    if (has_box) clip_to(through, bbox);
    if (unseen) ++not_plain_;
    nested(form, resources, depth);
    if (unseen) --not_plain_;
    gs_ = outer;
    out_.draws[at].end = out_.paints.size();
  }

  void draw_image(QPDFObjectHandle image) {
    QPDFObjectHandle dict = image.getDict();
    const Box extent = gs_.ctm.map(Box{0, 0, 1, 1});
    const bool stencil = dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue();
    Draw& draw = open_draw(image, stencil ? "stencil|" + gs_.fill : "", gs_.plain());
    draw.known = true;
    draw.extent = extent;
    const Draw seen = draw;
    paint(extent.intersected(gs_.clip), true);
    out_.draws.back().end = out_.paints.size();
    // A mask is seen only through the image it masks.
    for (const char* key : {"/SMask", "/Mask"}) {
      QPDFObjectHandle mask = dict.getKey(key);
      if (!mask.isStream()) continue;
      Draw as_mask = seen;
      as_mask.id = mask.getObjGen();
      as_mask.env = "mask-of:" + image.getObjGen().unparse(' ');
      out_.draws.push_back(as_mask);
    }
  }

  void do_xobject(Frame& frame, QPDFObjectHandle name, int depth) {
    QPDFObjectHandle x = resource(frame, "/XObject", name);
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

  // The painted area of the current path, in page space.
  Box path_area(const Frame& frame, bool stroke) const {
    Box area = frame.path.bounds;
    if (stroke) {
      const double reach = gs_.line_width * std::max(std::fabs(gs_.ctm.a) + std::fabs(gs_.ctm.b),
                                                     std::fabs(gs_.ctm.c) + std::fabs(gs_.ctm.d));
      const double pad = std::max(reach, 1.0);
      area = {area.x0 - pad, area.y0 - pad, area.x1 + pad, area.y1 + pad};
    }
    return area.intersected(gs_.clip);
  }

  // A pattern or shading fills `area`; what it draws lands there, never plainly.
  void paint_with(const Frame& frame, QPDFObjectHandle pattern, const Box& area, bool known, int depth) {
    if (!pattern.isInitialized() || pattern.isNull()) return;
    QPDFObjectHandle dict = pattern.isStream() ? pattern.getDict() : pattern;
    if (!dict.isDictionary()) return;
    ++not_plain_;
    if (pattern.isStream()) {
      Draw& draw = open_draw(pattern, "", false);
      draw.known = known;
      draw.extent = area;
      const GraphicsState outer = gs_;
      Matrix matrix;  // pattern space starts at the page's default space
      read_matrix(dict.getKey("/Matrix"), matrix);
      if (known) {
        gs_.ctm = matrix;
        gs_.clip = area;
        gs_.clip_rect = false;
        nested_bounded(pattern, own_or_inherited_resources(pattern, frame.resources), depth, area);
        gs_ = outer;
      } else {
        follow(frame, pattern, depth, Mode::Unplaced);
      }
    } else {
      draw_shading(dict.getKey("/Shading"), area, known);
    }
    --not_plain_;
  }

  // What a pattern cell draws lands within the painted area, wherever the cell repeats.
  void nested_bounded(QPDFObjectHandle stream, QPDFObjectHandle resources, int depth, const Box& area) {
    const std::size_t first = out_.draws.size(), inlines = out_.inline_images.size();
    nested(stream, resources, depth);
    // Where in the area each repeat of an inline image lands is not followed.
    for (std::size_t i = inlines; i < out_.inline_images.size(); ++i) out_.inline_images[i].known = false;
    for (std::size_t i = first; i < out_.draws.size(); ++i) {
      Draw& d = out_.draws[i];
      if (!d.placed) continue;
      d.known = true;
      d.extent = area;
      d.plain = false;
    }
  }

  void draw_shading(QPDFObjectHandle shading, const Box& area, bool known) {
    if (!shading.isInitialized() || shading.isNull()) return;
    std::set<QPDFObjGen> streams;
    reachable_streams(shading, streams);
    if (shading.isIndirect()) streams.insert(shading.getObjGen());
    for (const QPDFObjGen& id : streams) {
      Draw draw;
      draw.id = id;
      draw.known = known;
      draw.extent = area;
      draw.plain = false;
      draw.clip = gs_.clip;
      draw.to_page = gs_.ctm;
      out_.draws.push_back(draw);
    }
  }

  void set_font(const Frame& frame, QPDFObjectHandle font, const std::string& size, int depth) {
    gs_.font = identity(font) + " " + size;
    gs_.type3 = QPDFObjectHandle::newNull();
    if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3")) {
      follow(frame, font, depth, Mode::Carried);
      gs_.type3 = font;
    }
  }

  // A number for each resources dictionary met on the page.
  std::size_t resources_number(QPDFObjectHandle resources) {
    for (std::size_t i = 0; i < resources_seen_.size(); ++i) {
      if (resources_seen_[i].isSameObjectAs(resources)) return i;
    }
    resources_seen_.push_back(resources);
    return resources_seen_.size() - 1;
  }

  void show_text(const Frame& frame, int depth) {
    if (gs_.type3.isDictionary()) {
      // Where each glyph lands is not followed: every glyph procedure lands anywhere. Text
      // shown again with the same font, state and resources draws the same glyphs alike.
      const Matrix& m = gs_.ctm;
      std::string again = identity(gs_.type3) + "|" + std::to_string(resources_number(frame.resources)) + "|" +
                          gs_.inherited() + "|" + std::to_string(not_plain_) + "|" + identity_or_none(gs_.fill_pattern);
      for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) again += "|" + std::to_string(v);
      if (type3_followed_.insert(again).second) follow(frame, gs_.type3, depth, Mode::Unplaced);
      paint(Box{}, false);
    }
    if (gs_.text_paints() && gs_.fill_pattern.isInitialized() && !gs_.fill_pattern.isNull()) {
      follow(frame, gs_.fill_pattern, depth, Mode::Unplaced);
    }
  }

  void set_graphics_state(Frame& frame, QPDFObjectHandle name, int depth) {
    QPDFObjectHandle state = resource(frame, "/ExtGState", name);
    if (!state.isDictionary()) return;
    auto number = [&](const char* key, double& into) {
      QPDFObjectHandle v = state.getKey(key);
      if (v.isNumber()) into = v.getNumericValue();
    };
    number("/ca", gs_.fill_alpha);
    number("/CA", gs_.stroke_alpha);
    number("/LW", gs_.line_width);
    if (state.hasKey("/BM")) {
      QPDFObjectHandle mode = state.getKey("/BM");
      if (mode.isArray() && mode.getArrayNItems() > 0) mode = mode.getArrayItem(0);
      gs_.blend_normal = mode.isNameAndEquals("/Normal") || mode.isNameAndEquals("/Compatible");
    }
    for (const char* key : {"/TR", "/TR2"}) {
      if (!state.hasKey(key)) continue;
      QPDFObjectHandle tr = state.getKey(key);
      gs_.transfer = !(tr.isNameAndEquals("/Identity") || tr.isNameAndEquals("/Default"));
    }
    QPDFObjectHandle font = state.getKey("/Font");
    if (font.isArray() && font.getArrayNItems() == 2) {
      set_font(frame, font.getArrayItem(0), font.getArrayItem(1).unparse(), depth);
    }
    QPDFObjectHandle mask = state.getKey("/SMask");
    if (mask.isDictionary()) {
      gs_.soft_mask = true;
      QPDFObjectHandle group = mask.getKey("/G");
      if (group.isStream()) {
        // The mask's group is drawn in the space in force when the mask is set.
        ++not_plain_;
        const GraphicsState outer = gs_;
        gs_.soft_mask = false;
        draw_form(frame, group, depth);
        gs_ = outer;
        --not_plain_;
      }
    } else if (mask.isName()) {
      gs_.soft_mask = !mask.isNameAndEquals("/None");
    }
  }

  void clip_to(const Matrix& m, const Box& box) {
    const Box mapped = m.map(box);
    gs_.clip = gs_.clip.intersected(mapped);
    if (!m.axis_aligned()) gs_.clip_rect = false;
  }

  void add_point(Frame& frame, double x, double y) {
    const Box p = gs_.ctm.map(Box{x, y, x, y});
    frame.path.bounds = frame.path.any ? frame.path.bounds.united(p) : p;
    frame.path.any = true;
  }

  void end_path(Frame& frame, bool fill, bool stroke, int depth) {
    if (fill || stroke) {
      const bool known = frame.path.any;
      const Box area = known ? path_area(frame, stroke) : Box{};
      paint(area, known);
      if (fill) paint_with(frame, gs_.fill_pattern, area, known, depth);
      if (stroke) paint_with(frame, gs_.stroke_pattern, area, known, depth);
    }
    if (clip_pending_) {
      if (frame.path.rects == 1 && !frame.path.other && gs_.ctm.axis_aligned()) {
        clip_to(gs_.ctm, frame.path.rect);
      } else {
        // A clip of another shape lies within its path's bounds; its shape is not followed.
        if (frame.path.any) gs_.clip = gs_.clip.intersected(frame.path.bounds);
        gs_.clip_rect = false;
      }
    }
    clip_pending_ = false;
    frame.path = Path{};
  }

  void inline_image(Frame& frame, const ContentOp& op) {
    if (op.operands.empty()) return;
    QPDFObjectHandle image = op.operands.back();
    if (!image.isInlineImage()) return;
    if (!inline_image_reads_alike(last_inline_dict_, image.getInlineImageValue(), frame.resources)) {
      throw std::runtime_error("an inline image the engine reads otherwise");
    }
    paint(gs_.ctm.map(Box{0, 0, 1, 1}).intersected(gs_.clip), true);
    out_.inline_images.push_back(
        {holder_, last_inline_dict_, image, true, true, gs_.ctm.map(Box{0, 0, 1, 1}), gs_.clip, gs_.ctm});
  }

  void step(Frame& frame, const ContentOp& op, int depth) {
    if (++operators_ > kOperatorBudget) throw std::runtime_error("content draws too much");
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
      case Op::Rectangle: {
        if (!numbers_from_end(op, 4, v)) throw std::runtime_error("a rectangle the engine reads otherwise");
        const Box r{std::min(v[0], v[0] + v[2]), std::min(v[1], v[1] + v[3]), std::max(v[0], v[0] + v[2]),
                    std::max(v[1], v[1] + v[3])};
        add_point(frame, r.x0, r.y0);
        add_point(frame, r.x1, r.y1);
        add_point(frame, r.x0, r.y1);
        add_point(frame, r.x1, r.y0);
        frame.path.rect = r;
        ++frame.path.rects;
        break;
      }
      case Op::MoveTo:
      case Op::LineTo:
        if (!numbers_from_end(op, 2, v)) throw std::runtime_error("a path the engine reads otherwise");
        add_point(frame, v[0], v[1]);
        frame.path.other = true;
        break;
      case Op::CurveTo:
        if (!numbers_from_end(op, 6, v)) throw std::runtime_error("a path the engine reads otherwise");
        for (int i = 0; i < 6; i += 2) add_point(frame, v[i], v[i + 1]);
        frame.path.other = true;
        break;
      case Op::CurveToV:
      case Op::CurveToY:
        if (!numbers_from_end(op, 4, v)) throw std::runtime_error("a path the engine reads otherwise");
        add_point(frame, v[0], v[1]);
        add_point(frame, v[2], v[3]);
        frame.path.other = true;
        break;
      case Op::ClosePath:
        frame.path.other = frame.path.other || frame.path.rects > 0;
        break;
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
      case Op::FillStroke:
      case Op::FillStrokeEO:
      case Op::CloseFillStroke:
      case Op::CloseFillStrokeEO:
        end_path(frame, true, true, depth);
        break;
      case Op::XObject:
        do_xobject(frame, operand_from_end(op, 0), depth);
        break;
      case Op::Font:
        set_font(frame, resource(frame, "/Font", operand_from_end(op, 1)), operand_from_end(op, 0).unparse(), depth);
        break;
      case Op::ShowText:
      case Op::ShowArray:
      case Op::NextLineShow:
        show_text(frame, depth);
        break;
      case Op::SpacedShow:
        // aw ac string ": the spacings are set before the line moves and the text shows.
        if (op.operands.size() == 3) {
          ContentOp spacing{Op::WordSpacing, {op.operands[0]}};
          gs_.text.set(gs_.text.word_spacing, spacing, "Tw");
          spacing.operands = {op.operands[1]};
          gs_.text.set(gs_.text.char_spacing, spacing, "Tc");
        } else {
          gs_.text.unread += "\" " + operands_text(op) + ";";
        }
        show_text(frame, depth);
        break;
      case Op::RenderMode:
        if (!numbers_from_end(op, 1, v)) throw std::runtime_error("a text mode the engine reads otherwise");
        gs_.text_mode = static_cast<int>(v[0]);
        // Text used as a clip: the clip's shape is not followed.
        if (gs_.text_mode >= 4) gs_.clip_rect = false;
        break;
      case Op::CharSpacing:
        gs_.text.set(gs_.text.char_spacing, op, "Tc");
        break;
      case Op::WordSpacing:
        gs_.text.set(gs_.text.word_spacing, op, "Tw");
        break;
      case Op::HorizScale:
        gs_.text.set(gs_.text.scale, op, "Tz");
        break;
      case Op::Leading:
        gs_.text.set(gs_.text.leading, op, "TL");
        break;
      case Op::Rise:
        gs_.text.set(gs_.text.rise, op, "Ts");
        break;
      case Op::MoveTextLead:
        // tx ty TD also sets the leading to -ty.
        if (numbers_from_end(op, 2, v)) {
          gs_.text.leading = -v[1];
        } else {
          gs_.text.unread += "TD " + operands_text(op) + ";";
        }
        break;
      case Op::LineWidth:
        if (numbers_from_end(op, 1, v)) gs_.line_width = v[0];
        break;
      case Op::SetGraphicsState:
        set_graphics_state(frame, operand_from_end(op, 0), depth);
        break;
      case Op::Shade: {
        QPDFObjectHandle shading = resource(frame, "/Shading", operand_from_end(op, 0));
        const bool known = std::isfinite(gs_.clip.x0) && std::isfinite(gs_.clip.x1) && std::isfinite(gs_.clip.y0) &&
                           std::isfinite(gs_.clip.y1);
        paint(gs_.clip, known);
        draw_shading(shading, gs_.clip, known);
        break;
      }
      case Op::FillGray:
      case Op::FillRgb:
      case Op::FillCmyk:
      case Op::FillSpace:
        gs_.fill = colour_text(op);
        gs_.fill_pattern = QPDFObjectHandle::newNull();
        break;
      case Op::FillColour:
        gs_.fill = colour_text(op);
        break;
      case Op::StrokeGray:
      case Op::StrokeRgb:
      case Op::StrokeCmyk:
      case Op::StrokeSpace:
        gs_.stroke = colour_text(op);
        gs_.stroke_pattern = QPDFObjectHandle::newNull();
        break;
      case Op::StrokeColour:
        gs_.stroke = colour_text(op);
        break;
      case Op::FillColourN:
      case Op::StrokeColourN: {
        const bool fill = op.op == Op::FillColourN;
        QPDFObjectHandle name = operand_from_end(op, 0);
        QPDFObjectHandle pattern = name.isName() ? resource(frame, "/Pattern", name) : QPDFObjectHandle::newNull();
        (fill ? gs_.fill : gs_.stroke) = colour_text(op);
        (fill ? gs_.fill_pattern : gs_.stroke_pattern) = pattern;
        if (pattern.isInitialized() && !pattern.isNull()) follow(frame, pattern, depth, Mode::Carried);
        break;
      }
      case Op::BeginMarkedProps:
      case Op::MarkPointProps: {
        QPDFObjectHandle tag = operand_from_end(op, 1);
        QPDFObjectHandle properties = operand_from_end(op, 0);
        if (tag.isNameAndEquals("/OC")) {
          mark_optional(properties.isName() ? resource(frame, "/Properties", properties) : properties);
        }
        break;
      }
      case Op::ImageData:
        last_inline_dict_ = op.operands;
        break;
      case Op::EndImage:
        inline_image(frame, op);
        break;
      default:
        break;
    }
  }

  ContentScanner& scanner_;
  PageDrawing& out_;
  const std::set<QPDFObjGen>& unseen_;
  const std::set<QPDFObjGen>* glyphs_;
  std::set<std::string> type3_followed_;
  std::vector<QPDFObjectHandle> resources_seen_;
  GraphicsState gs_;
  std::set<QPDFObjGen> in_progress_;
  std::vector<QPDFObjectHandle> last_inline_dict_;
  QPDFObjGen holder_;  // the stream whose operators are being followed
  std::size_t operators_ = 0;
  int not_plain_ = 0;
  bool clip_pending_ = false;
};

void reach(QPDFObjectHandle object, std::set<QPDFObjGen>& seen, std::set<QPDFObjGen>& into, std::size_t& budget,
           int depth) {
  if (depth > 64 || budget == 0) throw std::runtime_error("objects nest too deeply");
  --budget;
  if (object.isIndirect() && !seen.insert(object.getObjGen()).second) return;
  if (object.isStream()) {
    into.insert(object.getObjGen());
    reach(object.getDict(), seen, into, budget, depth + 1);
  } else if (object.isDictionary()) {
    for (auto& [key, value] : object.ditems()) {
      if (key != "/Parent" && key != "/P") reach(value, seen, into, budget, depth + 1);
    }
  } else if (object.isArray()) {
    for (QPDFObjectHandle item : object.aitems()) reach(item, seen, into, budget, depth + 1);
  }
}

}  // namespace

void reachable_streams(QPDFObjectHandle object, std::set<QPDFObjGen>& into) {
  std::set<QPDFObjGen> seen;
  std::size_t budget = kReachBudget;
  reach(object, seen, into, budget, 0);
}

PageDrawing draw_page(ContentScanner& scanner, QPDFObjectHandle contents, QPDFObjectHandle resources,
                      const std::set<QPDFObjGen>& unseen, const std::set<QPDFObjGen>* glyphs) {
  PageDrawing out;
  Walker(scanner, out, unseen, glyphs).page(contents, resources);
  return out;
}

void draw_appearances(ContentScanner& scanner, const std::vector<Appearance>& appearances, QPDFObjectHandle resources,
                      PageDrawing& into) {
  static const std::set<QPDFObjGen> none;
  for (const Appearance& shown : appearances) Walker(scanner, into, none).appearance(shown, resources);
}

}  // namespace qm::copy

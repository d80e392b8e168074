/*
 * Parses page and form content with qpdf into a flat list of operators, each with its operands,
 * the index of its part and its byte span, and gathers the resource names those operators use by
 * category. ContentScanner caches parsed operators and names per stream object and parses inside a
 * private empty QPDF. The flow is ops() joining the parts, then OperatorCollector building
 * ContentOps, then collect_names filling ResourceNames. Box and Matrix give the geometry (bounds,
 * containment with slack, affine composition and inverse), and read_box and read_matrix turn PDF
 * arrays into them.
 */
#include "copy/content_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <qpdf/Buffer.hh>

namespace qm::copy {

namespace {

// Infinity seeds the unbounded box and the empty bounds grown in Matrix::map.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Tolerance of containment tests, in points: coordinates written with few decimals.
constexpr double kSlack = 0.01;
// "EI" found in content beyond what its inline images explain (image data holds it by chance).
constexpr std::size_t kStrayImageEnds = 256;

// Names an inline image may give for a colour space without a resource, abbreviations included.
const std::set<std::string> kInlineDeviceSpaces = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/G",
                                                   "/RGB",        "/CMYK",      "/Indexed",    "/I"};
// Colour spaces the engine takes for device spaces in `cs` and `CS`; any other name is a resource.
const std::set<std::string> kDeviceSpaces = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Pattern"};
// Family names that may stand inside an inline image's colour space array.
const std::set<std::string> kFamilies = {
    "/Indexed", "/I",   "/ICCBased",   "/Separation", "/DeviceN",    "/CalGray", "/CalRGB", "/Lab", "/Pattern",
    "/None",    "/All", "/DeviceGray", "/DeviceRGB",  "/DeviceCMYK", "/G",       "/RGB",    "/CMYK"};

// qpdf hands over each object in order; operands pile up in pending_ until an operator takes them.
class OperatorCollector : public QPDFObjectHandle::ParserCallbacks {
 public:
  OperatorCollector(ContentOps& ops, const std::vector<std::size_t>& part_ends) : ops_(ops), part_ends_(part_ends) {}

  void handleObject(QPDFObjectHandle object, std::size_t offset, std::size_t length) override {
    // The span of an operator starts at its first operand, or at the operator itself when it has
    // none.
    if (pending_.empty()) first_ = offset;
    if (object.isOperator()) {
      while (part_ < part_ends_.size() && offset >= part_ends_[part_]) ++part_;
      ops_.push_back({operator_of(object.getOperatorValue()), std::move(pending_), part_, first_, offset + length});
      // Clearing after the move leaves pending_ in a known empty state.
      pending_.clear();
    } else {
      pending_.push_back(object);
    }
  }
  // Operands left at the end with no operator are dropped.
  void handleEOF() override {}

 private:
  // These are references: the collector must not outlive the list or the part ends, which ops()
  // keeps alive through the whole parse.
  ContentOps& ops_;
  const std::vector<std::size_t>& part_ends_;
  std::size_t part_ = 0;
  std::size_t first_ = 0;
  std::vector<QPDFObjectHandle> pending_;
};

void use_inline_colour_space(ResourceNames& names, QPDFObjectHandle value) {
  if (value.isName()) {
    if (!kInlineDeviceSpaces.count(value.getName())) names.add("/ColorSpace", value.getName());
  } else if (value.isArray()) {
    // [/Indexed /CS0 255 <...>]: a base named by its resource name.
    for (QPDFObjectHandle item : value.aitems()) {
      // Any name that is not a family name is taken for a resource: [/Indexed /CS0 255 <...>] adds
      // /CS0.
      if (item.isName() && !kFamilies.count(item.getName())) names.add("/ColorSpace", item.getName());
    }
  }
}

void collect_names(const ContentOps& ops, ResourceNames& names) {
  for (const ContentOp& op : ops) {
    // A null when the operator has no operands, and a null is not a name.
    QPDFObjectHandle last = operand_from_end(op, 0);
    auto add_last = [&](const char* category) {
      if (last.isName()) names.add(category, last.getName());
    };
    switch (op.op) {
      case Op::Font: {
        // Tf takes the font name and then the size, so the name is second from the end.
        QPDFObjectHandle font = operand_from_end(op, 1);
        if (font.isName()) names.add("/Font", font.getName());
        break;
      }
      case Op::XObject:
        add_last("/XObject");
        break;
      case Op::SetGraphicsState:
        add_last("/ExtGState");
        break;
      case Op::Shade:
        add_last("/Shading");
        break;
      case Op::FillSpace:
      case Op::StrokeSpace:
        if (last.isName() && !kDeviceSpaces.count(last.getName())) names.add("/ColorSpace", last.getName());
        break;
      case Op::FillColourN:
      case Op::StrokeColourN:
        // With scn or SCN, only a trailing name is a pattern; colour numbers add nothing.
        add_last("/Pattern");
        break;
      case Op::BeginMarkedProps:
      case Op::MarkPointProps:
        add_last("/Properties");
        break;
      case Op::ImageData:
        // The operands of ID are the inline image's key and value objects in pairs; an odd item at
        // the end is ignored.
        for (std::size_t i = 0; i + 1 < op.operands.size(); i += 2) {
          QPDFObjectHandle key = op.operands[i];
          if (key.isNameAndEquals("/CS") || key.isNameAndEquals("/ColorSpace")) {
            use_inline_colour_space(names, op.operands[i + 1]);
          }
        }
        break;
      default:
        break;
    }
  }
  // Device colours are drawn through these when a page defines them.
  for (const char* name : {"/DefaultGray", "/DefaultRGB", "/DefaultCMYK"}) names.add("/ColorSpace", name);
}

}  // namespace

// Every finite box is within this one.
Box unbounded_box() { return {-kInfinity, -kInfinity, kInfinity, kInfinity}; }

// kSlack forgives rounding: a box reaching x1 = 100.005 is within an outer box whose x1 is 100.
bool Box::within(const Box& outer) const {
  return x0 >= outer.x0 - kSlack && y0 >= outer.y0 - kSlack && x1 <= outer.x1 + kSlack && y1 <= outer.y1 + kSlack;
}

// Edges are inclusive, so two boxes that share only an edge touch.
bool Box::touches(const Box& other) const {
  return x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1;
}

Box Box::united(const Box& other) const {
  return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
}

// When the boxes do not overlap, the result has x0 > x1 or y0 > y1.
Box Box::intersected(const Box& other) const {
  return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
}

// Applies this matrix first, then n, in PDF's row-vector form [a b 0; c d 0; e f 1].
Matrix Matrix::then(const Matrix& n) const {
  return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
          c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
}

// Maps the four corners and returns their bounds. Rotating (0,0,2,1) by [0 1 -1 0 0 0] gives
// (-1,0,0,2).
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

// True also for quarter turns, where a and d are zero.
bool Matrix::axis_aligned() const { return (b == 0 && c == 0) || (a == 0 && d == 0); }

bool Matrix::inverse(Matrix& out) const {
  const double det = determinant();
  if (det == 0 || !std::isfinite(det)) return false;
  // `out` is written before the finiteness check, so on false it may hold values that are not
  // finite.
  out = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
  for (double v : {out.a, out.b, out.c, out.d, out.e, out.f}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

void ResourceNames::add_all(const ResourceNames& other) {
  for (const auto& [category, names] : other.by_category) by_category[category].insert(names.begin(), names.end());
}

QPDFObjectHandle operand_from_end(const ContentOp& op, std::size_t from_end) {
  // from_end 0 is the last operand; an index past the front gives a null.
  if (from_end >= op.operands.size()) return QPDFObjectHandle::newNull();
  return op.operands[op.operands.size() - 1 - from_end];
}

// out[0] gets the earliest of the last `count` operands: for "1 0 0 1 5 7 cm" with count 6, out is
// {1,0,0,1,5,7}. On false, out may be partly written.
bool numbers_from_end(const ContentOp& op, std::size_t count, double* out) {
  if (op.operands.size() < count) return false;
  const std::size_t first = op.operands.size() - count;
  for (std::size_t i = 0; i < count; ++i) {
    QPDFObjectHandle item = op.operands[first + i];  // a copy: qpdf's readers are not const
    if (!item.isNumber()) return false;
    out[i] = item.getNumericValue();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

namespace {

// Each array part is followed by '\n' even when it is not a stream, so tokens never join across
// parts; part_ends records the size after that separator. A single stream gets no separator and no
// ends, so all of its operators are part 0.
std::string join_parts(QPDFObjectHandle content, std::vector<std::size_t>* part_ends) {
  std::string joined;
  auto append = [&joined](QPDFObjectHandle part) {
    std::shared_ptr<Buffer> data = part.getStreamData(qpdf_dl_generalized);
    if (data && data->getSize() > 0) joined.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  };
  if (content.isStream()) {
    append(content);
  } else if (content.isArray()) {
    for (QPDFObjectHandle part : content.aitems()) {
      if (part.isStream()) append(part);
      joined += '\n';
      if (part_ends) part_ends->push_back(joined.size());
    }
  }
  return joined;
}

}  // namespace

std::string content_bytes(QPDFObjectHandle content) { return join_parts(content, nullptr); }

// Content that is neither a stream nor an array parses to an empty list. Only single streams are
// cached, keyed by object id; arrays are parsed again on every call.
std::shared_ptr<const ContentOps> ContentScanner::ops(QPDFObjectHandle content) {
  if (!content.isStream() && !content.isArray()) return std::make_shared<ContentOps>();
  const bool keep = content.isStream();
  if (keep) {
    if (auto it = ops_.find(content.getObjGen()); it != ops_.end()) return it->second;
  }
  // The engine reads the streams of an array as one, each followed by a separator.
  std::vector<std::size_t> part_ends;
  const std::string joined = join_parts(content, &part_ends);
  // The parser looks for the end of an inline image at every EI after it: content with far
  // more of them than images would take it without end.
  std::size_t images = 0, ends = 0;
  // Counts "BI" and "EI" anywhere in the bytes, not only as operators. With 2 images, up to 256 +
  // 8 = 264 ends are allowed before the throw.
  for (std::size_t at = joined.find("BI"); at != std::string::npos; at = joined.find("BI", at + 2)) ++images;
  for (std::size_t at = joined.find("EI"); at != std::string::npos; at = joined.find("EI", at + 2)) ++ends;
  if (ends > kStrayImageEnds + 4 * images) throw std::runtime_error("content with inline image ends past counting");
  // The scratch QPDF is made once, on first need, to own the temporary streams that hold joined
  // content.
  if (!scratch_) {
    scratch_ = std::make_unique<QPDF>();
    scratch_->setSuppressWarnings(true);
    scratch_->emptyPDF();
  }
  auto parsed = std::make_shared<ContentOps>();
  OperatorCollector collector(*parsed, part_ends);
  QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(scratch_.get(), joined), &collector);
  // Cached only after parsing returns, so a throw leaves nothing in the cache.
  if (keep) ops_[content.getObjGen()] = parsed;
  return parsed;
}

const ResourceNames& ContentScanner::names_of(QPDFObjectHandle content) {
  if (content.isStream()) {
    if (auto it = names_.find(content.getObjGen()); it != names_.end()) return it->second;
    ResourceNames names;
    collect_names(*ops(content), names);
    return names_[content.getObjGen()] = std::move(names);
  }
  // For content that is not a stream, the names live in scratch_names_, which the next such call
  // overwrites, so that reference lasts only until then.
  scratch_names_ = {};
  collect_names(*ops(content), scratch_names_);
  return scratch_names_;
}

// The union of the names used by every stream in /CharProcs; entries that are not streams are
// skipped.
ResourceNames ContentScanner::names_of_type3(QPDFObjectHandle font) {
  ResourceNames names;
  QPDFObjectHandle procs = font.getKey("/CharProcs");
  if (!procs.isDictionary()) return names;
  for (auto& [name, proc] : procs.ditems()) {
    if (proc.isStream()) names.add_all(names_of(proc));
  }
  return names;
}

bool has_own_resources(QPDFObjectHandle object) {
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  return dict.isDictionary() && dict.getKey("/Resources").isDictionary();
}

// Takes the object's own /Resources dictionary when it has one, else `inherited`.
QPDFObjectHandle own_or_inherited_resources(QPDFObjectHandle object, QPDFObjectHandle inherited) {
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  QPDFObjectHandle own = dict.isDictionary() ? dict.getKey("/Resources") : QPDFObjectHandle::newNull();
  return own.isDictionary() ? own : inherited;
}

bool read_box(QPDFObjectHandle array, Box& box) {
  if (!array.isArray() || array.getArrayNItems() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber()) return false;
    v[i] = item.getNumericValue();
    if (!std::isfinite(v[i])) return false;
  }
  // Orders the corners: [10 20 0 5] gives (0,5,10,20). On any failure above, `box` is left as it
  // was.
  box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return true;
}

bool read_matrix(QPDFObjectHandle array, Matrix& matrix) {
  if (!array.isArray() || array.getArrayNItems() != 6) return false;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber()) return false;
    v[i] = item.getNumericValue();
    if (!std::isfinite(v[i])) return false;
  }
  // Reached only when all six entries are finite numbers; otherwise `matrix` is left as it was.
  matrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

}  // namespace qm::copy

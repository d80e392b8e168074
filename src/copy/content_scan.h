#pragma once
// Reading PDF content as the engine reads it: the geometry of boxes and matrices, the
// operators of a content stream with the operands the engine takes from them, and the
// resource names a stream (or every glyph procedure of a Type 3 font) uses. qpdf exceptions,
// and std::runtime_error for content that cannot be read the engine's way, pass through.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "copy/content_operator.h"

namespace qm::copy {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool within(const Box& outer) const;
  bool touches(const Box& other) const;
  Box united(const Box& other) const;
  Box intersected(const Box& other) const;
  bool empty() const { return x1 < x0 || y1 < y0; }
};

// The whole plane: the clip of a page before any clip is set.
Box unbounded_box();

// A PDF matrix [a b c d e f]; points are row vectors, so `m.then(n)` applies m first.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Matrix then(const Matrix& next) const;
  Box map(const Box& box) const;  // the bounding box of the mapped box
  bool axis_aligned() const;
  double determinant() const { return a * d - b * c; }
  // False when the matrix cannot be inverted (or its inverse is not finite).
  bool inverse(Matrix& out) const;
};

// Resource names used by one content stream (not by what it draws), per resource category.
struct ResourceNames {
  std::map<std::string, std::set<std::string>> by_category;  // "/Font" -> {"/F1", ...}

  void add(const std::string& category, const std::string& name) { by_category[category].insert(name); }
  void add_all(const ResourceNames& other);
};

// One operator and the operands written before it. The engine takes an operator's operands
// from the end when more are written than it takes, so readers look from the back.
struct ContentOp {
  Op op = Op::Unknown;
  std::vector<QPDFObjectHandle> operands;
  std::size_t part = 0;  // which stream of a content array the operator stands in
  // Where the operator and its operands stand in content_bytes() of what was read: [begin, end).
  std::size_t begin = 0;
  std::size_t end = 0;
};
using ContentOps = std::vector<ContentOp>;

// The operand `from_end` places before the last (0 is the last), or a null handle.
QPDFObjectHandle operand_from_end(const ContentOp& op, std::size_t from_end);
// The last `count` operands as finite numbers; false when there are fewer or one is not.
bool numbers_from_end(const ContentOp& op, std::size_t count, double* out);

// The decoded bytes of a stream, or of the streams of an array joined as the engine joins them
// (each followed by a line feed).
std::string content_bytes(QPDFObjectHandle content);

class ContentScanner {
 public:
  // The operators of a stream, or of the streams of an array joined as the engine joins them
  // (an operator may take operands from the stream before). Kept for reuse per stream.
  std::shared_ptr<const ContentOps> ops(QPDFObjectHandle content);

  // The resource names that `content` (a stream or an array of streams) uses.
  const ResourceNames& names_of(QPDFObjectHandle content);
  // The names used by every glyph procedure of a Type 3 font.
  ResourceNames names_of_type3(QPDFObjectHandle font);

 private:
  std::map<QPDFObjGen, std::shared_ptr<const ContentOps>> ops_;
  std::unique_ptr<QPDF> scratch_;  // holds the joined streams of content arrays
  std::map<QPDFObjGen, ResourceNames> names_;
  ResourceNames scratch_names_;
};

// The resources a form, tiling pattern or Type 3 font draws with: its own, else `inherited`.
QPDFObjectHandle own_or_inherited_resources(QPDFObjectHandle object, QPDFObjectHandle inherited);
// Whether the object has resources of its own.
bool has_own_resources(QPDFObjectHandle object);

// The rectangle of a PDF array [x0 y0 x1 y1], normalised; false when it is not one.
bool read_box(QPDFObjectHandle array, Box& box);
bool read_matrix(QPDFObjectHandle array, Matrix& matrix);

}  // namespace qm::copy

#pragma once
// What a piece of PDF content draws, found by parsing it and everything it draws in turn
// (forms, patterns, soft masks, Type 3 glyph procedures): the resource names it uses, the
// shared objects it draws with where they land on the page, and whether it is subject to
// optional content. qpdf exceptions pass through to the caller.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace qm::produce {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool within(const Box& outer) const;
  Box united(const Box& other) const;
};

// A PDF matrix [a b c d e f]; points are row vectors, so `m.then(n)` applies m first.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Matrix then(const Matrix& next) const;
  Box map(const Box& box) const;  // the bounding box of the mapped box
  bool axis_aligned() const;
};

// Resource names used by one content stream (not by what it draws), per resource category.
struct ResourceNames {
  std::map<std::string, std::set<std::string>> by_category;  // "/Font" -> {"/F1", ...}

  void add(const std::string& category, const std::string& name) { by_category[category].insert(name); }
};

// Where a drawn object landed, in the space the content started in. `exact` holds when every
// time it was drawn it lay wholly inside a clip that is known to be a rectangle; it is false
// for objects whose drawn area cannot be told (patterns, soft masks, glyph procedures).
struct Placement {
  Box extent;
  bool exact = true;
};

struct ContentSummary {
  ResourceNames names;
  // Every stream drawn at any depth (forms, images, patterns), by source object.
  std::map<QPDFObjGen, Placement> drawn;
  bool optional_content = false;    // some part belongs to an optional-content group
  bool optional_not_plain = false;  // ... through something other than a plain group
};

class ContentScanner {
 public:
  // The summary of `content` (a stream or an array of streams) drawn with `resources`.
  // Summaries of streams with their own resources are kept for reuse.
  std::shared_ptr<const ContentSummary> scan(QPDFObjectHandle content, QPDFObjectHandle resources);

  // The names used by every glyph procedure of a Type 3 font, drawn with `resources` when the
  // font has none of its own.
  std::shared_ptr<const ContentSummary> scan_type3(QPDFObjectHandle font, QPDFObjectHandle resources);

 private:
  using Key = std::pair<QPDFObjGen, QPDFObjGen>;
  std::map<Key, std::shared_ptr<const ContentSummary>> memo_;
  std::set<Key> in_progress_;
};

// The resources a form, tiling pattern or Type 3 font draws with: its own, else `inherited`.
QPDFObjectHandle own_or_inherited_resources(QPDFObjectHandle object, QPDFObjectHandle inherited);

// The rectangle of a PDF array [x0 y0 x1 y1], normalised; false when it is not one.
bool read_box(QPDFObjectHandle array, Box& box);
bool read_matrix(QPDFObjectHandle array, Matrix& matrix);

}  // namespace qm::produce

#pragma once
// A document in which chosen objects draw nothing, for the engine to draw without them.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include <optional>
#include <set>
#include <string>

namespace qm::copy {

// Whether `object` can be made to draw nothing on its own: a stream (content, form, image,
// pattern cell, glyph procedure, appearance). Shadings and patterns given as dictionaries
// cannot.
bool can_empty(QPDFObjectHandle object);

// A document in which each object of `objects` that can_empty draws nothing: a stream keeps its
// dictionary without filters and loses its data, an image becomes an empty form (the engine
// would draw short image data as black).
struct Emptied {
  std::string bytes;
  bool appended = false;  // `bytes` is an update to append to the source, not a whole file
};

// Made as an update appended to `source` (the bytes `parsed` was read from), so that the source
// need not be copied; a source whose last cross-reference section is no table, or whose trailer
// names no catalog, is rewritten whole instead. qpdf exceptions pass through.
Emptied emptied_copy(const std::string& source, QPDF& parsed, const std::set<QPDFObjGen>& objects);

}  // namespace qm::copy

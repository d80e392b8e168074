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

// `source` (the bytes `parsed` was read from) with an update appended in which each object of
// `objects` that can_empty draws nothing: a stream keeps its dictionary without filters and
// loses its data, an image becomes an empty form (the engine would draw short image data as
// black). A source whose last cross-reference section is no table is rewritten whole instead.
// qpdf exceptions pass through; none when the trailer names no catalog.
std::optional<std::string> emptied_copy(const std::string& source, QPDF& parsed, const std::set<QPDFObjGen>& objects);

}  // namespace qm::copy

#pragma once
// The drawing objects a page can reach in the file, found from the objects themselves rather
// than from what a reader of its content makes of it: the engine resolves names the reader may
// not (a form that takes a category of resources from the page, a soft mask's own resources, a
// form drawn by a pattern cell), so what may carry a page's content is every object that any
// of those paths leads to.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>

namespace qm::copy {

// What a page reaches that can draw something: content streams, forms, images and their
// masks, patterns, shadings, soft-mask groups, annotation appearances (every state) and
// Type 3 glyph procedures. What these carry along (functions, colour spaces, fonts) leaves
// with them and is judged with them.
struct Reach {
  std::set<QPDFObjGen> objects;  // reached other than as a glyph procedure
  std::set<QPDFObjGen> glyphs;   // reached as a Type 3 glyph procedure (some may be in `objects` too)
};

// Everything `page` (a page dictionary) reaches through its contents, its own or inherited
// resources, resource dictionaries at every depth and every appearance of every annotation.
Reach page_reach(QPDFObjectHandle page);

// The same from one object (a content stream, a form, a resources dictionary, an appearance
// dictionary) into `into`.
void add_reach(QPDFObjectHandle object, Reach& into);

}  // namespace qm::copy

#pragma once
// What one page draws, stream by stream, with where and how each stream lands on the page:
// enough to tell whether a stream that a redaction box hides on one page is shown whole on
// another. Found by following the page's content, and everything it draws in turn, the way
// the engine does. Content that cannot be followed that way throws std::runtime_error; qpdf
// exceptions pass through.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <string>
#include <vector>

#include "copy/content_scan.h"

namespace qm::copy {

// One time a stream was drawn (or carried along) by a page.
struct Draw {
  QPDFObjGen id;
  // What besides its own bytes decides how it looks: the resources it inherits, the state it
  // inherits (colours, font, text mode), or the image it is the mask of.
  std::string env;
  bool placed = true;  // false: carried along (a font or pattern chosen) with no place of its own
  bool known = false;  // `extent` was computed
  // Drawn as itself: at full opacity with normal blending, no soft mask or transfer function,
  // in a text mode that paints, not as a mask, pattern cell or glyph, not from an annotation
  // the viewer does not show.
  bool plain = false;
  Box extent;             // page space, before clipping
  Box clip;               // bounds of the clip in force
  bool clip_rect = true;  // the clip is exactly `clip`
  Matrix to_page;         // the stream's own space to page space
  std::size_t begin = 0;  // paints made while it was drawn: [begin, end)
  std::size_t end = 0;
};

// Something painted that may hide what lies under it.
struct Paint {
  Box extent;
  bool known = false;
};

// An inline image, placed as a Draw is; its data travel inside the stream that holds it.
struct InlineImage {
  QPDFObjGen in;                       // the stream whose content holds it
  std::vector<QPDFObjectHandle> dict;  // its dictionary as written, each key before its value
  QPDFObjectHandle image;              // its data as written between ID and EI, held by the content read
  bool placed = true;
  bool known = true;
  Box extent;  // page space, before clipping
  Box clip;
  Matrix to_page;
};

struct PageDrawing {
  std::vector<Draw> draws;
  std::vector<InlineImage> inline_images;
  std::vector<Paint> paints;        // in painting order
  bool optional_content = false;    // some part belongs to an optional-content group
  bool optional_not_plain = false;  // ... through something other than a plain group
};

// An annotation's appearance as the engine draws it on its page.
struct Appearance {
  QPDFObjectHandle stream;
  Box rect;
};

// Follows the page's content. Forms in `unseen` (appearances of annotations the viewer does
// not show) are drawn, but never plainly.
// With `glyphs`, a Type 3 font draws only those of its glyph procedures (the ones its copy
// carries); without, every one.
PageDrawing draw_page(ContentScanner& scanner, QPDFObjectHandle contents, QPDFObjectHandle resources,
                      const std::set<QPDFObjGen>& unseen, const std::set<QPDFObjGen>* glyphs = nullptr);

// Adds what annotation appearances draw on a page with `resources`.
void draw_appearances(ContentScanner& scanner, const std::vector<Appearance>& appearances, QPDFObjectHandle resources,
                      PageDrawing& into);

// Every stream reachable from `object`: what content that cannot be read may draw.
void reachable_streams(QPDFObjectHandle object, std::set<QPDFObjGen>& into);

}  // namespace qm::copy

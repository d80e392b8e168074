#pragma once
// What one page draws, stream by stream, with where each stream lands on the page: enough to
// tell whether a stream that a redaction box hides on one page is drawn on another, and where.
// Found by following the page's content, and everything it draws in turn, the way the engine
// does. Content that cannot be followed that way throws std::runtime_error; qpdf exceptions
// pass through.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <vector>

#include "copy/content_scan.h"

namespace qm::copy {

// One time a stream was drawn (or carried along) by a page.
struct Draw {
  QPDFObjGen id;
  bool placed = true;  // false: carried along (a font or pattern chosen) with no place of its own
  bool known = false;  // `extent` and `to_page` tell where it lands
  Box extent;          // page space, before clipping
  Box clip;            // bounds of the clip in force
  Matrix to_page;      // the stream's own space to page space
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
  bool optional_content = false;  // some part belongs to an optional-content group
};

// An annotation's appearance as the engine draws it on its page.
struct Appearance {
  QPDFObjectHandle stream;
  Box rect;
};

// Follows the page's content. With `glyphs`, a Type 3 font draws only those of its glyph
// procedures (the ones its copy carries); without, every one.
PageDrawing draw_page(ContentScanner& scanner, QPDFObjectHandle contents, QPDFObjectHandle resources,
                      const std::set<QPDFObjGen>* glyphs = nullptr);

// Adds what annotation appearances draw on a page with `resources`.
void draw_appearances(ContentScanner& scanner, const std::vector<Appearance>& appearances, QPDFObjectHandle resources,
                      PageDrawing& into);

// Every stream reachable from `object`: what content that cannot be read may draw. Throws
// std::runtime_error when the objects are too many to list.
void reachable_streams(QPDFObjectHandle object, std::set<QPDFObjGen>& into);

}  // namespace qm::copy

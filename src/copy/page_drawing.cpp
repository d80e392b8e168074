/*
 * Thin entry points over PageWalker: `draw_page` walks one page into a fresh PageDrawing, and
 * `draw_appearances` appends into an existing one.
 */
#include "copy/page_drawing.h"

#include "copy/page_walker.h"

namespace qm::copy {

PageDrawing draw_page(ContentScanner& scanner, QPDFObjectHandle contents, QPDFObjectHandle resources,
                      const std::set<QPDFObjGen>* glyphs) {
  PageDrawing out;
  PageWalker(scanner, out, glyphs).page(contents, resources);
  return out;
}

void draw_appearances(ContentScanner& scanner, const std::vector<Appearance>& appearances, QPDFObjectHandle resources,
                      PageDrawing& into) {
  // Each appearance gets a new walker, so no graphics state or in-progress set carries from one
  // appearance to the next.
  for (const Appearance& shown : appearances) PageWalker(scanner, into).appearance(shown, resources);
}

}  // namespace qm::copy

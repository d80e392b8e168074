#pragma once
// Everything the copy plan needs to know of a source document's pages, gathered once: each
// page's geometry, annotations, what the reader finds it draws, what it can reach in the file,
// and what the pages that may be copied show of each font.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "copy/content_scan.h"
#include "copy/copy_types.h"
#include "copy/engine_judge.h"
#include "copy/layer_removal.h"
#include "copy/page_drawing.h"
#include "copy/reachable_objects.h"
#include "copy/shown_codes.h"

namespace qm::copy {

struct AnnotationFacts {
  std::vector<Appearance> appearances;  // every appearance of every annotation
  std::vector<Box> unseen_rects;        // where annotations print that the viewer does not show
  bool optional = false;
};

struct SourcePages {
  QPDF qpdf;
  std::vector<QPDFPageObjectHelper> pages;  // annotations that print flattened into the content
  LayerRemoval layers;
  std::vector<AnnotationFacts> annotations;
  ContentScanner scanner;
  std::vector<PageGeometry> geometry;
  std::vector<ShownCodes> shown;                     // per page that may be copied: what it shows of each font
  ShownCodes shown_by_copies;                        // the same for all of them
  std::vector<std::optional<PageDrawing>> drawings;  // none: its content cannot be read
  std::vector<Reach> reach;                          // what each page can reach in the file
};

// Reads `source` into `into`, as the reviewer's view shows its layers. False when it has
// another number of pages than `wanted`. qpdf exceptions pass through; a page whose content
// cannot be read has no drawing.
bool read_source_pages(const std::string& source, const std::vector<PageRedactions>& wanted, SourcePages& into);

// A rectangle of the displayed page (fractions, top left origin) in page space, widened for
// the black overlap and rounding of the picture.
Box page_space(const Rect& r, const Box& visible, int rotation);

}  // namespace qm::copy

#pragma once
// What boxes hid on the redacted pages, and whether a copied page shows it, asked of the
// engine. The file says which objects a redacted page can reach that a copy could carry; the
// engine's pixels and text say which of them change what lies under a box; the reader only
// proposes which to try first and where each is drawn. An error of the reader can therefore
// only make a picture, never a leak.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "copy/content_scan.h"
#include "copy/engine_view.h"
#include "copy/page_drawing.h"

namespace qm::copy {

// Where a page lies on the display.
struct PageGeometry {
  Box visible;
  int rotation = 0;  // quarter turns clockwise
};

// A part of an object that a box hid on a redacted page.
struct Sighting {
  QPDFObjGen id;
  int page = 0;        // the redacted page
  bool known = false;  // false: where it lies cannot be told, so no copied page can show it
  Box region;          // in the redacted page's space: where its pixels or its text changed
  Matrix to_page;      // the object's own space to the redacted page's space
  // The boxes (redacted page space) of the characters it carries under the box, shown or not.
  std::vector<Box> text;
};

class EngineJudge {
 public:
  // `source` is the file `parsed` was read from, which must outlive the judge; `geometry` has
  // one entry per page.
  EngineJudge(const std::string& source, QPDF& parsed, std::vector<PageGeometry> geometry);
  ~EngineJudge();

  // The sightings, on redacted page `page` under `boxes` (page space), of the objects of
  // `candidates` (what the page can reach that a copy may carry). `drawn` is what the reader
  // found the page draws: its proposals are tried first, and it places what the engine finds.
  // Objects that cannot be made to draw nothing are taken as the reader places them.
  std::vector<Sighting> hidden_on(int page, const PageDrawing& drawn, const std::vector<Box>& boxes,
                                  const std::set<QPDFObjGen>& candidates);

  // Whether copied page `page`, drawing as `drawn`, shows every sighting of `marked` that it
  // draws, where no annotation prints that the viewer did not show (`printed_unseen`, page
  // space): the reviewer never saw what the copy would print there. Call after every redacted
  // page was asked.
  bool shows_all(int page, const PageDrawing& drawn, const std::map<QPDFObjGen, std::vector<Sighting>>& marked,
                 const std::vector<Box>& printed_unseen);

 private:
  struct Views;
  EngineView* view_without(const std::set<QPDFObjGen>& objects);
  EngineView* original();

  const std::string& source_;
  std::shared_ptr<const std::string> shared_source_;  // the same bytes, lent to the engine
  QPDF& parsed_;
  std::vector<PageGeometry> geometry_;
  std::unique_ptr<Views> views_;
};

// Whether P draws the object at no smaller scale on either axis than R did: `relative` maps
// the redacted page's space onto the copied page's.
bool keeps_scale(const Matrix& relative);

}  // namespace qm::copy

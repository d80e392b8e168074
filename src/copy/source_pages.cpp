#include "copy/source_pages.h"

#include <qpdf/Constants.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <exception>

#include "core/panic.h"

namespace qm::copy {

namespace {

// The engine's page size when a page gives none.
constexpr Box kLetter{0, 0, 612, 792};
// Boxes are widened by this, in points, for the black overlap and rounding of the picture.
constexpr double kBoxMargin = 2;
// Annotation flags.
constexpr int kHidden = 1 << 1;
constexpr int kPrint = 1 << 2;
constexpr int kNoView = 1 << 5;

void add_appearances(QPDFObjectHandle entry, const Box& rect, AnnotationFacts& facts) {
  std::vector<QPDFObjectHandle> streams;
  if (entry.isStream()) streams.push_back(entry);
  if (entry.isDictionary()) {
    for (auto& [state, stream] : entry.ditems()) {
      if (stream.isStream()) streams.push_back(stream);
    }
  }
  for (QPDFObjectHandle& stream : streams) facts.appearances.push_back({stream, rect});
}

AnnotationFacts annotation_facts(QPDFPageObjectHelper& page) {
  AnnotationFacts facts;
  QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
  if (!annots.isArray()) return facts;
  for (QPDFObjectHandle annot : annots.aitems()) {
    if (!annot.isDictionary()) continue;
    if (annot.hasKey("/OC")) facts.optional = true;
    Box rect;
    if (!read_box(annot.getKey("/Rect"), rect)) continue;
    QPDFObjectHandle flags = annot.getKey("/F");
    const long long f = flags.isInteger() ? flags.getIntValue() : 0;
    const bool printed_unseen = (f & kPrint) && !(f & kHidden) && (f & kNoView);
    if (printed_unseen) facts.unseen_rects.push_back(rect);
    QPDFObjectHandle ap = annot.getKey("/AP");
    if (!ap.isDictionary()) continue;
    for (const char* key : {"/N", "/R", "/D"}) {
      add_appearances(ap.getKey(key), rect, facts);
    }
  }
  return facts;
}

Box visible_box(QPDFPageObjectHelper& page) {
  Box media = kLetter;
  // An empty media box is read as a letter page, as the engine does.
  if (!read_box(page.getMediaBox(), media) || media.x1 <= media.x0 || media.y1 <= media.y0) media = kLetter;
  Box crop = media;
  if (read_box(page.getAttribute("/CropBox", false), crop)) {
    crop = crop.intersected(media);
    // A crop box that leaves no area is ignored here. The engine shows such a page with no
    // area at all; the production makes it a page of no area and takes nothing of this copy.
    if (crop.x1 <= crop.x0 || crop.y1 <= crop.y0) crop = media;
  }
  return crop;
}

int page_rotation(QPDFPageObjectHelper& page) {
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  if (!rotate.isInteger()) return 0;
  int quarter = static_cast<int>((rotate.getIntValue() / 90) % 4);
  return quarter < 0 ? quarter + 4 : quarter;
}

}  // namespace

Box page_space(const Rect& r, const Box& v, int rotation) {
  const double w = v.x1 - v.x0, h = v.y1 - v.y0;
  const double u0 = r.x, u1 = static_cast<double>(r.x) + r.w;
  const double t0 = r.y, t1 = static_cast<double>(r.y) + r.h;
  Box out;
  switch (rotation) {
    case 1:  // turned a quarter clockwise: across the display runs up the page
      out = {v.x0 + t0 * w, v.y0 + u0 * h, v.x0 + t1 * w, v.y0 + u1 * h};
      break;
    case 2:
      out = {v.x1 - u1 * w, v.y0 + t0 * h, v.x1 - u0 * w, v.y0 + t1 * h};
      break;
    case 3:
      out = {v.x1 - t1 * w, v.y1 - u1 * h, v.x1 - t0 * w, v.y1 - u0 * h};
      break;
    default:
      out = {v.x0 + u0 * w, v.y1 - t1 * h, v.x0 + u1 * w, v.y1 - t0 * h};
      break;
  }
  Box normal{std::min(out.x0, out.x1), std::min(out.y0, out.y1), std::max(out.x0, out.x1), std::max(out.y0, out.y1)};
  return {normal.x0 - kBoxMargin, normal.y0 - kBoxMargin, normal.x1 + kBoxMargin, normal.y1 + kBoxMargin};
}

bool read_source_pages(const std::string& source, const std::vector<PageRedactions>& wanted, SourcePages& s) {
  s.qpdf.setSuppressWarnings(true);
  s.qpdf.processMemoryFile("source", source.data(), source.size());
  QPDFPageDocumentHelper page_helper(s.qpdf);
  s.pages = page_helper.getAllPages();
  if (s.pages.size() != wanted.size()) return false;
  const std::size_t count = s.pages.size();

  // Pages are read, and copied, as the reviewer's view shows their layers.
  s.layers = remove_layers(s.qpdf, source);
  s.annotations.resize(count);
  for (std::size_t i = 0; i < count; ++i) s.annotations[i] = annotation_facts(s.pages[i]);
  // Annotations that print become part of the page content, as the reviewer's print view
  // shows them; qpdf gives pages that inherit their resources a copy of their own first.
  page_helper.flattenAnnotations(an_print, an_hidden);
  s.pages = page_helper.getAllPages();

  // What the pages that may be copied show of each font: the copy carries no other glyph.
  s.shown.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (wanted[i].redacted) continue;
    s.shown[i] = page_shown_codes(s.scanner, s.pages[i].getObjectHandle().getKey("/Contents"),
                                  s.pages[i].getAttribute("/Resources", false));
    s.shown_by_copies.add(s.shown[i]);
  }
  const std::set<QPDFObjGen>* carried_glyphs = s.shown_by_copies.unreadable ? nullptr : &s.shown_by_copies.glyph_procs;
  s.drawings.resize(count);
  s.geometry.resize(count);
  s.reach.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    s.geometry[i] = {visible_box(s.pages[i]), page_rotation(s.pages[i])};
    s.reach[i] = page_reach(s.pages[i].getObjectHandle());
    if (wanted[i].redacted) {
      // A box hides what the reviewer saw there, every appearance included.
      for (const Appearance& a : s.annotations[i].appearances) add_reach(a.stream, s.reach[i]);
    }
    try {
      // A redacted page's box hides what the reviewer saw there: every appearance.
      QPDFObjectHandle resources = s.pages[i].getAttribute("/Resources", false);
      QPDFObjectHandle contents = s.pages[i].getObjectHandle().getKey("/Contents");
      PageDrawing drawing = draw_page(s.scanner, contents, resources, wanted[i].redacted ? nullptr : carried_glyphs);
      if (wanted[i].redacted) draw_appearances(s.scanner, s.annotations[i].appearances, resources, drawing);
      s.drawings[i] = std::move(drawing);
    } catch (const std::exception& e) {
      rethrow_panic(e);
    }
  }
  return true;
}

}  // namespace qm::copy

#include "copy/copy_plan.h"

#include <qpdf/Constants.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "copy/allowlist_copy.h"
#include "copy/hidden_images.h"
#include "copy/page_drawing.h"
#include "copy/shown_codes.h"
#include "core/panic.h"

namespace qm::copy {

namespace {

// The engine's page size when a page gives none.
constexpr Box kLetter{0, 0, 612, 792};
// Boxes are widened by this, in points, for the black overlap and rounding of the picture.
constexpr double kBoxMargin = 2;
// A stream drawn this much smaller than where a box hid it is not seen as well.
constexpr double kScaleTolerance = 1e-6;
// Annotation flags.
constexpr int kHidden = 1 << 1;
constexpr int kPrint = 1 << 2;
constexpr int kNoView = 1 << 5;

// Rethrows what is not a fault of the document: a broken invariant of ours is no reason to
// quietly make a picture.
void rethrow_panic(const std::exception& e) {
  if (dynamic_cast<const Panic*>(&e)) throw;
}

CopyPlan all_pictures(const std::vector<PageRedactions>& pages, PictureReason reason) {
  CopyPlan plan;
  plan.picture.resize(pages.size());
  plan.reasons.resize(pages.size(), PictureReason::None);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    plan.picture[i] = !pages[i].redacted;
    if (plan.picture[i]) plan.reasons[i] = reason;
  }
  return plan;
}

bool config_shows_all(QPDFObjectHandle config) {
  if (!config.isDictionary()) return true;
  QPDFObjectHandle off = config.getKey("/OFF");
  if (off.isArray() && off.getArrayNItems() > 0) return false;
  QPDFObjectHandle base = config.getKey("/BaseState");
  if (base.isName() && !base.isNameAndEquals("/ON")) return false;
  return !config.hasKey("/AS");
}

// Optional content can change what a page shows only when a view the engine may choose (the
// default one, or one of the listed configurations) turns a group off or lets usage decide.
bool every_view_shows_all(QPDF& source) {
  QPDFObjectHandle properties = source.getRoot().getKey("/OCProperties");
  if (!properties.isDictionary()) return true;
  if (!config_shows_all(properties.getKey("/D"))) return false;
  QPDFObjectHandle configs = properties.getKey("/Configs");
  if (configs.isArray()) {
    for (QPDFObjectHandle config : configs.aitems()) {
      if (!config_shows_all(config)) return false;
    }
  }
  return true;
}

struct AnnotationFacts {
  std::vector<Appearance> appearances;  // every appearance of every annotation
  std::set<QPDFObjGen> unseen;          // appearances printed but not shown in the viewer
  bool optional = false;
};

void add_appearances(QPDFObjectHandle entry, const Box& rect, AnnotationFacts& facts, std::set<QPDFObjGen>* unseen) {
  std::vector<QPDFObjectHandle> streams;
  if (entry.isStream()) streams.push_back(entry);
  if (entry.isDictionary()) {
    for (auto& [state, stream] : entry.ditems()) {
      if (stream.isStream()) streams.push_back(stream);
    }
  }
  for (QPDFObjectHandle& stream : streams) {
    facts.appearances.push_back({stream, rect});
    if (unseen) unseen->insert(stream.getObjGen());
  }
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
    QPDFObjectHandle ap = annot.getKey("/AP");
    if (!ap.isDictionary()) continue;
    for (const char* key : {"/N", "/R", "/D"}) {
      add_appearances(ap.getKey(key), rect, facts, printed_unseen ? &facts.unseen : nullptr);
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
    // A crop box that leaves no area is ignored. The engine instead shows such a page with no
    // area at all, which a copy of the media box does not match.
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

// A rectangle of the displayed page (fractions, top left origin) in page space.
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

// Where a box hid a stream on a redacted page.
struct Hidden {
  std::string env;
  bool known = false;
  Box region;  // page space of the redacted page
  Matrix to_page;
  double scale = 0;
};

double scale_of(const Matrix& m) { return std::sqrt(std::fabs(m.determinant())); }

void mark_redacted_page(const PageDrawing& drawing, const std::vector<Box>& boxes, const Box& visible,
                        std::map<QPDFObjGen, std::vector<Hidden>>& marked) {
  for (const Draw& d : drawing.draws) {
    if (!d.placed) continue;
    if (!d.known) {
      marked[d.id].push_back({d.env, false, {}, d.to_page, scale_of(d.to_page)});
      continue;
    }
    // What the page does not show, the box does not hide.
    const Box seen = d.extent.intersected(d.clip).intersected(visible);
    bool any = false;
    Box region;
    for (const Box& b : boxes) {
      if (seen.empty() || !seen.touches(b)) continue;
      const Box part = b.intersected(seen);
      region = any ? region.united(part) : part;
      any = true;
    }
    if (any) marked[d.id].push_back({d.env, true, region, d.to_page, scale_of(d.to_page)});
  }
}

void mark_unreadable(QPDFPageObjectHelper& page, const AnnotationFacts& facts,
                     std::map<QPDFObjGen, std::vector<Hidden>>& marked) {
  std::set<QPDFObjGen> streams;
  reachable_streams(page.getObjectHandle().getKey("/Contents"), streams);
  reachable_streams(page.getAttribute("/Resources", false), streams);
  for (const Appearance& shown : facts.appearances) reachable_streams(shown.stream, streams);
  // An environment no draw has: shown nowhere plainly.
  for (const QPDFObjGen& id : streams) marked[id].push_back({"*", false, {}, {}, 0});
}

// Whether one draw on a copied page shows all that a box hid of the stream elsewhere.
bool shows(const Draw& d, const Hidden& h, const PageDrawing& drawing, const Box& visible) {
  if (!d.placed || !d.known || !d.plain || d.env != h.env) return false;
  if (scale_of(d.to_page) < h.scale * (1 - kScaleTolerance)) return false;
  Box region = d.extent;
  Matrix back;
  if (h.known && h.to_page.inverse(back)) region = back.then(d.to_page).map(h.region);
  if (!region.within(visible)) return false;
  const bool clip_whole = !std::isfinite(d.clip.x0) || d.clip_rect;
  if (!clip_whole || !region.within(d.clip)) return false;
  for (std::size_t i = d.end; i < drawing.paints.size(); ++i) {
    const Paint& p = drawing.paints[i];
    if (!p.known || (!p.extent.empty() && p.extent.touches(region))) return false;
  }
  return true;
}

bool shows_every_marked(const PageDrawing& drawing, const std::map<QPDFObjGen, std::vector<Hidden>>& marked,
                        const Box& visible) {
  std::map<QPDFObjGen, std::vector<const Draw*>> by_stream;
  for (const Draw& d : drawing.draws) {
    if (marked.count(d.id)) by_stream[d.id].push_back(&d);
  }
  for (const auto& [id, draws] : by_stream) {
    for (const Hidden& h : marked.at(id)) {
      bool shown = false;
      for (const Draw* d : draws) shown = shown || shows(*d, h, drawing, visible);
      if (!shown) return false;
    }
  }
  return true;
}

}  // namespace

const char* picture_reason_text(PictureReason reason) {
  switch (reason) {
    case PictureReason::None:
      return "copied";
    case PictureReason::MarkedStream:
      return "draws what a redaction hides elsewhere";
    case PictureReason::OptionalContent:
      return "optional content the view may hide";
    case PictureReason::TextOutside:
      return "text outside its visible box";
    case PictureReason::UnreadableContent:
      return "unreadable content";
    case PictureReason::CopyFailed:
      return "copy failed";
  }
  return "unknown";
}

std::vector<PageRedactions> whole_page_redactions(const std::vector<bool>& redacted) {
  std::vector<PageRedactions> pages(redacted.size());
  for (std::size_t i = 0; i < redacted.size(); ++i) {
    pages[i].redacted = redacted[i];
    if (redacted[i]) pages[i].boxes = {Rect{0, 0, 1, 1}};
  }
  return pages;
}

CopyPlan plan_page_copies(const std::string& source_pdf, const std::vector<PageRedactions>& wanted) {
  try {
    QPDF source;
    source.setSuppressWarnings(true);
    source.processMemoryFile("source", source_pdf.data(), source_pdf.size());
    QPDFPageDocumentHelper page_helper(source);
    std::vector<QPDFPageObjectHelper> pages = page_helper.getAllPages();
    if (pages.size() != wanted.size()) return all_pictures(wanted, PictureReason::UnreadableContent);
    const std::size_t count = pages.size();
    bool any_redaction = false;
    for (const PageRedactions& p : wanted) any_redaction = any_redaction || p.redacted;

    std::vector<AnnotationFacts> annotations(count);
    for (std::size_t i = 0; i < count; ++i) annotations[i] = annotation_facts(pages[i]);
    // Annotations that print become part of the page content, as the reviewer's print view
    // shows them; qpdf gives pages that inherit their resources a copy of their own first.
    page_helper.flattenAnnotations(an_print, an_hidden);
    pages = page_helper.getAllPages();

    ContentScanner scanner;
    // What the pages that may be copied show of each font: the copy carries no other glyph.
    std::vector<ShownCodes> shown(count);
    ShownCodes candidates;
    for (std::size_t i = 0; i < count; ++i) {
      if (wanted[i].redacted) continue;
      shown[i] = page_shown_codes(scanner, pages[i].getObjectHandle().getKey("/Contents"),
                                  pages[i].getAttribute("/Resources", false));
      candidates.add(shown[i]);
    }
    std::map<QPDFObjGen, std::vector<Hidden>> marked;
    HiddenImages hidden_images(source);
    for (std::size_t i = 0; i < count; ++i) {
      if (!wanted[i].redacted || wanted[i].boxes.empty()) continue;
      const Box visible = visible_box(pages[i]);
      const int rotation = page_rotation(pages[i]);
      std::vector<Box> boxes;
      for (const Rect& r : wanted[i].boxes) boxes.push_back(page_space(r, visible, rotation));
      QPDFObjectHandle resources = pages[i].getAttribute("/Resources", false);
      try {
        PageDrawing drawing = draw_page(scanner, pages[i].getObjectHandle().getKey("/Contents"), resources, {});
        draw_appearances(scanner, annotations[i].appearances, resources, drawing);
        ShownCodes own = page_shown_codes(scanner, pages[i].getObjectHandle().getKey("/Contents"), resources);
        for (const Appearance& a : annotations[i].appearances) add_form_shown_codes(scanner, a.stream, resources, own);
        const std::set<QPDFObjGen> left = glyphs_carried_only_where_shown(own, candidates);
        std::erase_if(drawing.draws, [&](const Draw& d) { return left.count(d.id) > 0; });
        mark_redacted_page(drawing, boxes, visible, marked);
        hidden_images.add_redacted(drawing, boxes, visible);
      } catch (const std::exception& e) {
        rethrow_panic(e);
        mark_unreadable(pages[i], annotations[i], marked);
        hidden_images.add_unreadable();
      }
    }

    const bool views_show_all = every_view_shows_all(source);
    CopyPlan plan;
    plan.picture.assign(count, false);
    plan.reasons.assign(count, PictureReason::None);
    std::vector<Box> visible(count, kLetter);
    std::vector<int> rotation(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (wanted[i].redacted) continue;
      visible[i] = visible_box(pages[i]);
      rotation[i] = page_rotation(pages[i]);
      PictureReason reason = PictureReason::None;
      try {
        const PageDrawing drawing = draw_page(scanner, pages[i].getObjectHandle().getKey("/Contents"),
                                              pages[i].getAttribute("/Resources", false), annotations[i].unseen,
                                              candidates.unreadable ? nullptr : &candidates.glyph_procs);
        const bool optional = annotations[i].optional || drawing.optional_content;
        if (optional && (!views_show_all || drawing.optional_not_plain)) {
          reason = PictureReason::OptionalContent;
        } else if (!marked.empty() && !shows_every_marked(drawing, marked, visible[i])) {
          reason = PictureReason::MarkedStream;
        } else if (wanted[i].hidden_redacted_text || hidden_images.carried_outside(drawing, visible[i])) {
          reason = PictureReason::TextOutside;
        }
      } catch (const std::exception& e) {
        rethrow_panic(e);
        // Nothing can leak from one page to another where nothing is redacted; what a view
        // hides still must not be carried.
        if (any_redaction || !views_show_all) reason = PictureReason::UnreadableContent;
      }
      plan.reasons[i] = reason;
      plan.picture[i] = reason != PictureReason::None;
    }

    QPDF clean;
    clean.emptyPDF();
    QPDFPageDocumentHelper clean_pages(clean);
    ShownCodes copied;
    for (std::size_t i = 0; i < count; ++i) {
      if (!wanted[i].redacted && !plan.picture[i]) copied.add(shown[i]);
    }
    AllowListCopier copier(clean, scanner, &copied);
    for (std::size_t i = 0; i < count; ++i) {
      if (wanted[i].redacted || plan.picture[i]) continue;
      const Box& v = visible[i];
      try {
        QPDFObjectHandle page = pages[i].getObjectHandle();
        QPDFObjectHandle form =
            copier.page_form(page.getKey("/Contents"), pages[i].getAttribute("/Resources", false), v);
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fm0", form);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
        copy.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        copy.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(v.x0, v.y0, v.x1, v.y1)));
        if (rotation[i] != 0) copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation[i] * 90));
        copy.replaceKey("/Resources", resources);
        copy.replaceKey("/Contents", QPDFObjectHandle::newStream(&clean, "q /Fm0 Do Q\n"));
        clean_pages.addPage(QPDFPageObjectHelper(clean.makeIndirectObject(copy)), false);
        plan.copied.push_back(static_cast<int>(i));
      } catch (const std::exception& e) {
        rethrow_panic(e);
        plan.picture[i] = true;
        plan.reasons[i] = PictureReason::CopyFailed;
      }
    }
    if (plan.copied.empty()) return plan;

    QPDFWriter writer(clean);
    writer.setOutputMemory();
    // Streams are carried as they were encoded; only the joined content of pages made of
    // several streams is compressed here.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.write();
    std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
    plan.clean_pdf.assign(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    return plan;
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return all_pictures(wanted, PictureReason::UnreadableContent);
  }
}

}  // namespace qm::copy

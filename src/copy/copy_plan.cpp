#include "copy/copy_plan.h"

#include <qpdf/Constants.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "copy/allowlist_copy.h"
#include "copy/engine_judge.h"
#include "copy/hidden_images.h"
#include "copy/layer_removal.h"
#include "copy/layered_copies.h"
#include "copy/page_decision.h"
#include "copy/page_drawing.h"
#include "copy/qpdf_shared.h"
#include "copy/shown_codes.h"
#include "core/panic.h"
#include "pdf/pdfium_api.h"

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

struct AnnotationFacts {
  std::vector<Appearance> appearances;  // every appearance of every annotation
  std::set<QPDFObjGen> unseen;          // appearances printed but not shown in the viewer
  std::vector<Box> unseen_rects;        // where annotations print that the viewer does not show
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
    if (printed_unseen) facts.unseen_rects.push_back(rect);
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

// A redacted page whose content cannot be read may hide anything it reaches, anywhere.
void mark_unreadable(QPDFPageObjectHelper& page, const AnnotationFacts& facts, int index,
                     std::map<QPDFObjGen, std::vector<Sighting>>& marked) {
  std::set<QPDFObjGen> streams;
  reachable_streams(page.getObjectHandle().getKey("/Contents"), streams);
  reachable_streams(page.getAttribute("/Resources", false), streams);
  for (const Appearance& shown : facts.appearances) reachable_streams(shown.stream, streams);
  for (const QPDFObjGen& id : streams) marked[id].push_back({id, index, false, {}, {}});
}

std::string written(QPDF& clean) {
  QPDFWriter writer(clean);
  writer.setOutputMemory();
  // Streams are carried as they were encoded; only the joined content of pages made of
  // several streams is compressed here.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setCompressStreams(true);
  // An identifier from the content, never the time: the same pages give the same bytes.
  writer.setDeterministicID(true);
  writer.write();
  std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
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
  prepare_qpdf();  // copy/qpdf_shared.h: what qpdf shares between threads, made first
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

    // Pages are read, and copied, as the reviewer's view shows their layers.
    const LayerRemoval layers = remove_layers(source, source_pdf);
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
    const std::set<QPDFObjGen>* carried_glyphs = candidates.unreadable ? nullptr : &candidates.glyph_procs;
    std::vector<std::optional<PageDrawing>> drawings(count);
    std::vector<PageGeometry> geometry(count);
    for (std::size_t i = 0; i < count; ++i) {
      geometry[i] = {visible_box(pages[i]), page_rotation(pages[i])};
      try {
        // Annotations the viewer does not show are drawn on copied pages (they print), but a
        // redacted page's box hides what the reviewer saw there: every appearance.
        QPDFObjectHandle resources = pages[i].getAttribute("/Resources", false);
        QPDFObjectHandle contents = pages[i].getObjectHandle().getKey("/Contents");
        PageDrawing drawing =
            draw_page(scanner, contents, resources, wanted[i].redacted ? std::set<QPDFObjGen>{} : annotations[i].unseen,
                      wanted[i].redacted ? nullptr : carried_glyphs);
        if (wanted[i].redacted) {
          draw_appearances(scanner, annotations[i].appearances, resources, drawing);
          // A glyph that leaves only where a copied page shows its code is no object a box hides.
          ShownCodes own = page_shown_codes(scanner, contents, resources);
          for (const Appearance& a : annotations[i].appearances) {
            add_form_shown_codes(scanner, a.stream, resources, own);
          }
          const std::set<QPDFObjGen> left = glyphs_carried_only_where_shown(own, candidates);
          std::erase_if(drawing.draws, [&](const Draw& d) { return left.count(d.id) > 0; });
        }
        drawings[i] = std::move(drawing);
      } catch (const std::exception& e) {
        rethrow_panic(e);
      }
    }

    // What copied pages draw: only those objects can carry what a box hid.
    std::set<QPDFObjGen> drawn_by_copies;
    for (std::size_t i = 0; i < count; ++i) {
      if (wanted[i].redacted || !drawings[i]) continue;
      for (const Draw& d : drawings[i]->draws) drawn_by_copies.insert(d.id);
    }
    // The engine judges where it is bound; without it nothing a box hid counts as shown.
    std::optional<EngineJudge> judge;
    if (pdf::bound_engine()) judge.emplace(source_pdf, source, geometry);
    std::map<QPDFObjGen, std::vector<Sighting>> marked;
    HiddenImages hidden_images(source);
    for (std::size_t i = 0; i < count; ++i) {
      if (!wanted[i].redacted || wanted[i].boxes.empty() || drawn_by_copies.empty()) continue;
      if (!drawings[i]) {
        mark_unreadable(pages[i], annotations[i], static_cast<int>(i), marked);
        hidden_images.add_unreadable();
        continue;
      }
      std::vector<Box> boxes;
      for (const Rect& r : wanted[i].boxes) boxes.push_back(page_space(r, geometry[i].visible, geometry[i].rotation));
      hidden_images.add_redacted(*drawings[i], boxes, geometry[i].visible);
      if (judge) {
        for (Sighting& h : judge->hidden_on(static_cast<int>(i), *drawings[i], boxes, drawn_by_copies)) {
          marked[h.id].push_back(std::move(h));
        }
      } else {
        for (const Draw& d : drawings[i]->draws) {
          if (d.placed && drawn_by_copies.count(d.id))
            marked[d.id].push_back({d.id, static_cast<int>(i), false, {}, {}});
        }
      }
    }

    DocumentFacts document;
    document.any_redaction = any_redaction;
    document.views_show_all = std::find(layers.unsure.begin(), layers.unsure.end(), true) == layers.unsure.end();
    CopyPlan plan;
    plan.picture.assign(count, false);
    plan.reasons.assign(count, PictureReason::None);
    for (std::size_t i = 0; i < count; ++i) {
      PageFacts facts;
      facts.redacted = wanted[i].redacted;
      facts.text_outside = wanted[i].hidden_redacted_text;
      if (!facts.redacted && drawings[i]) {
        const PageDrawing& drawing = *drawings[i];
        facts.text_outside = facts.text_outside || hidden_images.carried_outside(drawing, geometry[i].visible);
        facts.optional_content = layers.unsure[i] || annotations[i].optional || drawing.optional_content;
        facts.hides_marked =
            !marked.empty() && !facts.optional_content &&
            !(judge && judge->shows_all(static_cast<int>(i), drawing, marked, annotations[i].unseen_rects));
        if (!judge && !marked.empty()) {
          facts.hides_marked = false;
          for (const Draw& d : drawing.draws) facts.hides_marked = facts.hides_marked || marked.count(d.id) > 0;
        }
      }
      facts.unreadable = !facts.redacted && !drawings[i];
      plan.reasons[i] = decide(facts, document);
      plan.picture[i] = plan.reasons[i] != PictureReason::None;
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
      const Box& v = geometry[i].visible;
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
        if (geometry[i].rotation != 0) {
          copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry[i].rotation * 90));
        }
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
    plan.clean_pdf = written(clean);
    if (drop_unlike_layered_copies(source_pdf, layers.layered, clean, plan)) {
      plan.clean_pdf = plan.copied.empty() ? std::string() : written(clean);
    }
    return plan;
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return all_pictures(wanted, PictureReason::UnreadableContent);
  }
}

}  // namespace qm::copy

#include "produce/copy_plan.h"

#include <qpdf/Constants.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <set>

#include "produce/allowlist_copy.h"
#include "produce/content_scan.h"

namespace qm::produce {

namespace {

// The engine's page size when a page gives none.
constexpr Box kLetter{0, 0, 612, 792};

CopyPlan all_pictures(const std::vector<bool>& redacted) {
  CopyPlan plan;
  plan.picture.resize(redacted.size());
  for (std::size_t i = 0; i < redacted.size(); ++i) plan.picture[i] = !redacted[i];
  return plan;
}

// Optional content can change what a page shows only when the default view turns a group
// off (or lets usage decide).
bool default_view_shows_all(QPDF& source) {
  QPDFObjectHandle properties = source.getRoot().getKey("/OCProperties");
  if (!properties.isDictionary()) return true;
  QPDFObjectHandle config = properties.getKey("/D");
  if (!config.isDictionary()) return true;
  QPDFObjectHandle off = config.getKey("/OFF");
  if (off.isArray() && off.getArrayNItems() > 0) return false;
  QPDFObjectHandle base = config.getKey("/BaseState");
  if (base.isName() && !base.isNameAndEquals("/ON")) return false;
  return !config.hasKey("/AS");
}

bool has_optional_annotation(QPDFPageObjectHelper& page) {
  QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
  if (!annots.isArray()) return false;
  for (QPDFObjectHandle annot : annots.aitems()) {
    if (annot.isDictionary() && annot.hasKey("/OC")) return true;
  }
  return false;
}

void content_streams(QPDFObjectHandle contents, std::set<QPDFObjGen>& into) {
  if (contents.isStream()) into.insert(contents.getObjGen());
  if (contents.isArray()) {
    for (QPDFObjectHandle part : contents.aitems()) {
      if (part.isStream()) into.insert(part.getObjGen());
    }
  }
}

// Every stream reachable from `object`: what a page whose content cannot be read may draw.
void reachable_streams(QPDFObjectHandle object, std::set<QPDFObjGen>& seen, std::set<QPDFObjGen>& into) {
  if (object.isIndirect() && !seen.insert(object.getObjGen()).second) return;
  if (object.isStream()) {
    into.insert(object.getObjGen());
    reachable_streams(object.getDict(), seen, into);
  } else if (object.isDictionary()) {
    for (auto& [key, value] : object.ditems()) {
      if (key != "/Parent" && key != "/P") reachable_streams(value, seen, into);
    }
  } else if (object.isArray()) {
    for (QPDFObjectHandle item : object.aitems()) reachable_streams(item, seen, into);
  }
}

struct PageFacts {
  bool readable = false;
  bool optional = false;         // uses optional content
  bool optional_unsure = false;  // through something other than a plain group
  Box visible = kLetter;
  int rotation = 0;
  std::shared_ptr<const ContentSummary> summary;
  std::set<QPDFObjGen> contents;
};

Box visible_box(QPDFPageObjectHelper& page) {
  Box media = kLetter;
  // An empty media box is read as a letter page, as the engine does.
  if (!read_box(page.getMediaBox(), media) || media.x1 <= media.x0 || media.y1 <= media.y0) media = kLetter;
  Box crop = media;
  if (read_box(page.getAttribute("/CropBox", false), crop)) {
    crop = {std::max(crop.x0, media.x0), std::max(crop.y0, media.y0), std::min(crop.x1, media.x1),
            std::min(crop.y1, media.y1)};
    // A crop box outside the media box is ignored, as the engine does.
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

CopyPlan plan_page_copies(const std::string& source_pdf, const std::vector<bool>& redacted) {
  try {
    QPDF source;
    source.setSuppressWarnings(true);
    source.processMemoryFile("source", source_pdf.data(), source_pdf.size());
    QPDFPageDocumentHelper page_helper(source);
    std::vector<QPDFPageObjectHelper> pages = page_helper.getAllPages();
    if (pages.size() != redacted.size()) return all_pictures(redacted);

    const std::size_t count = pages.size();
    std::vector<PageFacts> facts(count);
    for (std::size_t i = 0; i < count; ++i) facts[i].optional = has_optional_annotation(pages[i]);
    // Annotations that print become part of the page content, as the reviewer's print view
    // shows them; qpdf gives pages that inherit their resources a copy of their own first.
    page_helper.flattenAnnotations(an_print, an_hidden);
    pages = page_helper.getAllPages();

    ContentScanner scanner;
    auto read_page = [&](std::size_t i) {
      PageFacts& f = facts[i];
      try {
        f.visible = visible_box(pages[i]);
        f.rotation = page_rotation(pages[i]);
        f.summary =
            scanner.scan(pages[i].getObjectHandle().getKey("/Contents"), pages[i].getAttribute("/Resources", false));
        f.optional = f.optional || f.summary->optional_content;
        f.optional_unsure = f.summary->optional_not_plain;
        f.readable = true;
      } catch (const std::exception&) {
        f.readable = false;
      }
    };
    for (std::size_t i = 0; i < count; ++i) {
      content_streams(pages[i].getObjectHandle().getKey("/Contents"), facts[i].contents);
      if (!redacted[i]) read_page(i);
    }

    // Every stream a redacted page may draw: all it reaches. Only when a copied page draws
    // one of them without showing it whole are the redacted pages read, to tell exactly.
    std::set<QPDFObjGen> behind_redactions;
    {
      std::set<QPDFObjGen> seen;
      for (std::size_t i = 0; i < count; ++i) {
        if (!redacted[i]) continue;
        behind_redactions.insert(facts[i].contents.begin(), facts[i].contents.end());
        reachable_streams(pages[i].getAttribute("/Resources", false), seen, behind_redactions);
      }
    }
    auto shares_hidden = [&](std::size_t i) {
      const PageFacts& f = facts[i];
      // A page's own content stream is not known to show whole on the page.
      for (const QPDFObjGen& id : f.contents) {
        if (behind_redactions.count(id)) return true;
      }
      if (!f.readable) return false;
      for (const auto& [id, placement] : f.summary->drawn) {
        if (behind_redactions.count(id) && !(placement.exact && placement.extent.within(f.visible))) return true;
      }
      return false;
    };
    bool refine = false;
    for (std::size_t i = 0; i < count && !refine; ++i) refine = !redacted[i] && shares_hidden(i);
    if (refine) {
      behind_redactions.clear();
      for (std::size_t i = 0; i < count; ++i) {
        if (!redacted[i]) continue;
        read_page(i);
        behind_redactions.insert(facts[i].contents.begin(), facts[i].contents.end());
        if (facts[i].readable) {
          for (const auto& [id, placement] : facts[i].summary->drawn) behind_redactions.insert(id);
        } else {
          std::set<QPDFObjGen> seen;
          reachable_streams(pages[i].getAttribute("/Resources", false), seen, behind_redactions);
        }
      }
    }

    const bool shows_all = default_view_shows_all(source);
    CopyPlan plan;
    plan.picture.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
      if (redacted[i]) continue;
      const PageFacts& f = facts[i];
      plan.picture[i] = !f.readable || (f.optional && (!shows_all || f.optional_unsure)) || shares_hidden(i);
    }

    QPDF clean;
    clean.emptyPDF();
    QPDFPageDocumentHelper clean_pages(clean);
    AllowListCopier copier(clean, scanner);
    for (std::size_t i = 0; i < count; ++i) {
      if (redacted[i] || plan.picture[i]) continue;
      const PageFacts& f = facts[i];
      try {
        QPDFObjectHandle page = pages[i].getObjectHandle();
        QPDFObjectHandle form =
            copier.page_form(page.getKey("/Contents"), pages[i].getAttribute("/Resources", false), f.visible);
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fm0", form);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
        copy.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        copy.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                         f.visible.x0, f.visible.y0, f.visible.x1, f.visible.y1)));
        if (f.rotation != 0) copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(f.rotation * 90));
        copy.replaceKey("/Resources", resources);
        copy.replaceKey("/Contents", QPDFObjectHandle::newStream(&clean, "q /Fm0 Do Q\n"));
        clean_pages.addPage(QPDFPageObjectHelper(clean.makeIndirectObject(copy)), false);
        plan.copied.push_back(static_cast<int>(i));
      } catch (const std::exception&) {
        plan.picture[i] = true;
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
  } catch (const std::exception&) {
    return all_pictures(redacted);
  }
}

}  // namespace qm::produce

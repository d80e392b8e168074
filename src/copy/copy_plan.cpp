#include "copy/copy_plan.h"

#include <algorithm>
#include <exception>
#include <set>

#include "copy/clean_copy.h"
#include "copy/copied_pages.h"
#include "copy/engine_judge.h"
#include "copy/hidden_images.h"
#include "copy/hidden_marks.h"
#include "copy/layered_copies.h"
#include "copy/page_decision.h"
#include "copy/source_pages.h"
#include "core/panic.h"

namespace qm::copy {

namespace {

std::vector<PictureReason> decide_all(const std::vector<PageFacts>& pages, const DocumentFacts& document) {
  std::vector<PictureReason> reasons(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) reasons[i] = decide(pages[i], document);
  return reasons;
}

// The facts of every page that building its copy can add: a page whose copy fails or, having
// had layers, does not look like its source becomes a picture, and the copy is made again
// without it, until the copy holds only pages whose copies were made and look alike.
CopyPlan decide_and_build(SourcePages& s, const std::string& source, std::vector<PageFacts>& facts,
                          const DocumentFacts& document) {
  std::vector<bool> unjudged = s.layers.layered;
  unjudged.resize(facts.size(), false);
  for (std::size_t round = 0; round <= facts.size(); ++round) {
    CopyPlan plan;
    plan.reasons = decide_all(facts, document);
    std::vector<bool> copy(facts.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < facts.size(); ++i) {
      copy[i] = !facts[i].redacted && plan.reasons[i] == PictureReason::None;
      any = any || copy[i];
    }
    if (!any) return plan;
    CleanCopy clean = build_clean_copy(s, copy);
    bool more = false;
    for (int page : clean.failed) {
      facts[static_cast<std::size_t>(page)].copy_failed = true;
      more = true;
    }
    if (!more) {
      // A page's copy does not change with which other pages are copied (fonts lose only
      // what no copied page shows), so each layered page is held against its source once.
      for (int page : unlike_layered_copies(source, unjudged, clean.pdf, clean.copied)) {
        facts[static_cast<std::size_t>(page)].unlike_copy = true;
        more = true;
      }
      for (int page : clean.copied) unjudged[static_cast<std::size_t>(page)] = false;
    }
    if (more) continue;
    plan.clean_pdf = std::move(clean.pdf);
    plan.copied = std::move(clean.copied);
    return plan;
  }
  // Every round turns at least one more page into a picture, so this is never reached.
  throw Panic("the clean copy did not settle");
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

bool CopyPlan::holds(int page) const { return std::binary_search(copied.begin(), copied.end(), page); }

std::vector<PageRedactions> whole_page_redactions(const std::vector<bool>& redacted) {
  std::vector<PageRedactions> pages(redacted.size());
  for (std::size_t i = 0; i < redacted.size(); ++i) {
    pages[i].redacted = redacted[i];
    if (redacted[i]) pages[i].boxes = {Rect{0, 0, 1, 1}};
  }
  return pages;
}

CopyPlan plan_from_saved(const std::string& source, const std::vector<PageRedactions>& wanted) {
  prepare_qpdf();
  std::vector<PageFacts> facts(wanted.size());
  DocumentFacts document;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    facts[i].redacted = wanted[i].redacted;
    facts[i].text_outside = wanted[i].hidden_redacted_text;
    document.any_redaction = document.any_redaction || wanted[i].redacted;
  }
  try {
    // Gather.
    SourcePages s;
    if (!read_source_pages(source, wanted, s)) {
      document.readable = false;
      return {{}, {}, decide_all(facts, document)};
    }
    document.views_show_all = std::find(s.layers.unsure.begin(), s.layers.unsure.end(), true) == s.layers.unsure.end();

    // Mark.
    EngineJudge judge(source, s.qpdf, s.geometry);
    HiddenImages hidden_images(s.qpdf);
    const Marked marked = mark_hidden(s, wanted, judge, hidden_images);

    // Decide, then build.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      PageFacts& f = facts[i];
      if (f.redacted) continue;
      if (!s.drawings[i] || !s.shown[i].exact()) {
        f.unreadable = true;
        continue;
      }
      const PageDrawing& drawing = *s.drawings[i];
      f.text_outside = f.text_outside || hidden_images.carried_outside(drawing, s.geometry[i].visible);
      f.optional_content = s.layers.unsure[i] || s.annotations[i].optional || drawing.optional_content;
      f.hides_marked = !marked.empty() && !f.optional_content &&
                       !judge.shows_all(static_cast<int>(i), drawing, marked, s.annotations[i].unseen_rects);
    }
    return decide_and_build(s, source, facts, document);
  } catch (const std::exception& e) {
    rethrow_panic(e);
    document.readable = false;
    return {{}, {}, decide_all(facts, document)};
  }
}

}  // namespace qm::copy

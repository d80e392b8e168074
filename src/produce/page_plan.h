#pragma once
// What is done with each page of one source document, decided once before any page is
// produced: its redactions, and whether it is burned in as a picture or copied.

#include <vector>

#include "copy/copy_types.h"
#include "produce/job.h"
#include "produce/picture_pipeline.h"

namespace qm::produce {

struct PagePlan {
  std::vector<const Redaction*> redactions;  // in list order
  bool picture = false;                      // burned in: redacted, or not to be copied
  bool in_clean_copy = false;                // the clean copy holds a copy of it
  // The engine shows the page with no area (its crop box meets the media box only at an edge
  // or a corner): it is produced as a page of no area, showing nothing.
  bool no_area = false;
};

// One plan per page of a document of `page_count` pages, holding its redactions; those of
// pages beyond the last belong to none.
std::vector<PagePlan> plan_pages(const JobDoc& doc, int page_count);

// What the copy decision is asked about each page.
std::vector<copy::PageRedactions> copy_requests(const std::vector<PagePlan>& pages);

// Marks as pictures the redacted pages and those the copy decision will not copy, unless they
// have no area, and which pages the clean copy holds.
void mark_pictures(std::vector<PagePlan>& pages, const copy::CopyPlan& copies);

// The pages to burn in, in page order.
std::vector<RedactedPage> pictured_pages(const std::vector<PagePlan>& pages);

}  // namespace qm::produce

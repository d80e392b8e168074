// The one decision for a page without redactions, from its facts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/page_decision.h"

namespace qm::copy {
namespace {

struct Row {
  std::string name;
  PageFacts page;
  DocumentFacts document;
  PictureReason reason;
};

TEST(PageDecision, OneReasonFromTheFacts) {
  const DocumentFacts redacted{true, true};
  const DocumentFacts untouched{false, true};
  const DocumentFacts hiding_views{false, false};
  const std::vector<Row> rows = {
      {"nothing to see", {}, redacted, PictureReason::None},
      {"redacted pages are burned, not decided", {true, true, true, true, true}, redacted, PictureReason::None},
      {"unreadable beside a redaction", {false, true}, redacted, PictureReason::UnreadableContent},
      {"unreadable with nothing redacted", {false, true}, untouched, PictureReason::None},
      {"unreadable where a view hides content", {false, true}, hiding_views, PictureReason::UnreadableContent},
      {"unreadable before everything else",
       {false, true, true, true, true},
       redacted,
       PictureReason::UnreadableContent},
      {"optional content before what a box hid",
       {false, false, true, true, true},
       redacted,
       PictureReason::OptionalContent},
      {"what a box hid before text outside", {false, false, false, true, true}, redacted, PictureReason::MarkedStream},
      {"text outside", {false, false, false, false, true}, redacted, PictureReason::TextOutside},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(picture_reason_text(decide(row.page, row.document)), picture_reason_text(row.reason));
  }
}

}  // namespace
}  // namespace qm::copy

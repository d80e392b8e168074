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
  // Each document fact is set alone against its defaults: a redaction somewhere, nothing set, a
  // view that hides content, and a file that cannot be read.
  const DocumentFacts redacted{.any_redaction = true};
  const DocumentFacts untouched{};
  const DocumentFacts hiding_views{.views_show_all = false};
  const DocumentFacts unreadable_file{.readable = false, .any_redaction = false};
  // Sets every page fact except redacted, so a row using it shows which reason wins when all of
  // them hold at once.
  const PageFacts every_reason{.unreadable = true,
                               .optional_content = true,
                               .unlike_copy = true,
                               .hides_marked = true,
                               .text_outside = true,
                               .copy_failed = true};
  // The same facts plus redacted: a redacted page expects None however many other reasons it
  // carries.
  PageFacts redacted_page = every_reason;
  redacted_page.redacted = true;
  // The rows fix the order unreadable, optional content (an unlike copy counts as layers), what a
  // box hid, text outside, copy failed; an unreadable page counts only beside a redaction, a
  // hiding view or an unreadable file, so with nothing touched it falls through to None, or to
  // CopyFailed if its copy failed.
  const std::vector<Row> rows = {
      {"nothing to see", {}, redacted, PictureReason::None},
      {"redacted pages are burned, not decided", redacted_page, redacted, PictureReason::None},
      {"a file that cannot be read", {}, unreadable_file, PictureReason::UnreadableContent},
      {"unreadable beside a redaction", {.unreadable = true}, redacted, PictureReason::UnreadableContent},
      {"unreadable with nothing redacted", {.unreadable = true}, untouched, PictureReason::None},
      {"unreadable where a view hides content", {.unreadable = true}, hiding_views, PictureReason::UnreadableContent},
      {"unreadable before everything else", every_reason, redacted, PictureReason::UnreadableContent},
      {"optional content before what a box hid",
       {.optional_content = true, .hides_marked = true, .text_outside = true, .copy_failed = true},
       redacted,
       PictureReason::OptionalContent},
      {"a copy unlike its source, as layers",
       {.unlike_copy = true, .hides_marked = true, .copy_failed = true},
       redacted,
       PictureReason::OptionalContent},
      {"what a box hid before text outside",
       {.hides_marked = true, .text_outside = true, .copy_failed = true},
       redacted,
       PictureReason::MarkedStream},
      {"text outside", {.text_outside = true, .copy_failed = true}, redacted, PictureReason::TextOutside},
      {"a copy that failed", {.copy_failed = true}, untouched, PictureReason::CopyFailed},
      {"unreadable content copied where nothing is redacted, until its copy fails",
       {.unreadable = true, .copy_failed = true},
       untouched,
       PictureReason::CopyFailed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Compares the reasons as their texts, so a failing row prints both as words rather than as
    // enum values.
    EXPECT_STREQ(picture_reason_text(decide(row.page, row.document)), picture_reason_text(row.reason));
  }
}

}  // namespace
}  // namespace qm::copy

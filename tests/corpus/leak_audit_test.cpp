// The audit must see what it looks for: run on source files that hold each kind of data, it
// reports that kind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corpus/corpus_manifest.h"
#include "corpus/leak_audit.h"

namespace qm::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Pairs a corpus file with text expected inside one line of what carried_over reports for it.
struct Carried {
  const char* file;
  const char* finding;  // part of one reported line
};

TEST(LeakAudit, ReportsEachKindOfDataInSourcesThatHoldIt) {
  // A file can appear more than once, with one entry for each kind of data it holds.
  const Carried cases[] = {
      {"pdfjs-attachment.pdf", "document: attachments"},
      {"pdfjs-attachment.pdf", "/EmbeddedFiles"},
      {"qpdf-outlines-with-actions.pdf", "document: outline entries"},
      {"pdfjs-160F-2019.pdf", "document: interactive form"},
      {"pdfjs-160F-2019.pdf", "/JS"},
      {"pdfjs-doc_actions.pdf", "/AA"},
      {"qpdf-compressed-metadata.pdf", "/Metadata"},
      {"qpdf-compressed-metadata.pdf", "document information: /"},
      {"qpdf-link-annots.pdf", "/Annots"},
  };
  for (const Carried& c : cases) {
    SCOPED_TRACE(c.file);
    const QpdfJson report = qpdf_json(corpus_dir() / c.file);
    // An ASSERT inside the loop ends the whole test, so cases after a file that fails to convert
    // go unchecked.
    ASSERT_TRUE(report.error.empty()) << report.error;
    // Passes when at least one reported line contains the finding.
    EXPECT_THAT(carried_over(report.json), Contains(HasSubstr(c.finding)));
  }
}

TEST(LeakAudit, AcceptsTheEnginesOwnInformationAndNothingElse) {
  // Builds minimal qpdf JSON: the trailer's /Info points at object 3, which holds the given
  // entries, and /Root points at a catalog.
  const auto with_info = [](json::Value info) {
    json::Value objects = {{"trailer", {{"value", {{"/Info", "3 0 R"}, {"/Root", "1 0 R"}}}}},
                           {"obj:1 0 R", {{"value", {{"/Type", "/Catalog"}, {"/Pages", "2 0 R"}}}}},
                           {"obj:3 0 R", {{"value", std::move(info)}}}};
    return json::Value{{"qpdf", json::Value::array({json::Value::object(), std::move(objects)})}};
  };
  // Engine-valued /Creator, /Producer and /CreationDate alone yield no report.
  EXPECT_TRUE(
      carried_over(
          with_info({{"/Creator", "u:PDFium"}, {"/Producer", "u:PDFium"}, {"/CreationDate", "u:D:20260101000000"}}))
          .empty());
  // A /Title beside the engine's creator is still reported.
  EXPECT_THAT(carried_over(with_info({{"/Creator", "u:PDFium"}, {"/Title", "u:Merger plan"}})),
              Contains(HasSubstr("/Title")));
  EXPECT_THAT(carried_over(with_info({{"/Producer", "u:Other tool"}})), Contains(HasSubstr("/Producer")));
}

}  // namespace
}  // namespace qm::test

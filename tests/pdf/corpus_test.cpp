#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "pdf/page_text_extraction.h"
#include "pdf_fixtures.h"

namespace qm::test {
namespace {

// Real and malformed files: every one either opens or answers one of the two open texts,
// and the pages that load give consistent text entries and images of the asked width.
TEST(Corpus, FilesOpenOrAnswerTheirTextsAndPagesStayConsistent) {
  bind_engine();
  const std::filesystem::path corpus = QM_CORPUS_DIR;
  // Hostile on purpose: minutes or gigabytes in other readers.
  const std::set<std::string> hostile = {"pdfjs-bomb_giant.pdf", "qpdf-fuzz-69977a.pdf", "qpdf-fuzz-69977d.pdf"};
  std::ifstream manifest(corpus / "MANIFEST.tsv");
  ASSERT_TRUE(manifest) << "corpus manifest missing";
  std::string line;
  std::getline(manifest, line);  // header
  int opened = 0, refused = 0;
  while (std::getline(manifest, line)) {
    const std::string name = line.substr(0, line.find('\t'));
    if (hostile.count(name)) continue;
    const std::filesystem::path path = corpus / name;
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) > 400'000) continue;
    SCOPED_TRACE(name);
    auto doc = pdf::open_document(path.string());
    if (!doc.ok()) {
      ++refused;
      EXPECT_TRUE(doc.error() == "This PDF is password-protected. Remove the password and open it again." ||
                  (doc.error().starts_with("Could not open this PDF (") && doc.error().ends_with(").")))
          << doc.error();
      continue;
    }
    ++opened;
    for (int index = 0; index < 3; ++index) {
      auto page = pdf::load_page(*doc, index);
      if (!page.ok()) break;
      auto text = pdf::page_text_and_boxes(*page);
      if (text.ok()) {
        std::uint64_t previous = 0;
        for (std::size_t i = 0; i < text->chars.size(); ++i) {
          const std::uint64_t offset = text->chars[i].offset;
          ASSERT_TRUE(i == 0 ? offset == 0 : offset > previous) << "entry " << i;
          ASSERT_LT(offset, text->text.size());
          previous = offset;
        }
      }
      auto image = pdf::render_page_image(*page, 100);
      if (image.ok()) {
        EXPECT_LE(image->width, 100);
        EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height * 3);
      }
    }
  }
  EXPECT_GT(opened, 100);
  EXPECT_GT(refused, 5);
}

}  // namespace
}  // namespace qm::test

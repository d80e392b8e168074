// The same job on the same sources gives the same files, byte for byte, however often and
// whenever it is produced: no time and no random value goes into a produced PDF, and its
// trailer /ID follows from its content, both elements.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "core/sha256.h"
#include "produce/production.h"
#include "produce_fixtures.h"
#include "support/test_support.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// Every file of a production folder by name, with its bytes.
std::map<std::string, std::string> folder_files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = test::read_bytes(entry.path());
  }
  return files;
}

// Waits until the wall clock shows another second than at the call: a time in seconds (qpdf's
// own identifiers) would then differ between what was made before and after.
void wait_for_next_second() {
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) == start) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(RepeatableOutput, TheSameJobGivesTheSameBytesEveryTime) {
  test::bind_pdf_engine();
  test::TempDir dir;
  // Pages cut from the corpus book, all copied, and a document of our own with one page burned
  // in and one copied.
  const fs::path book = fs::path(QM_CORPUS_DIR) / "pdfjs-freeculture.pdf";
  const fs::path pages = dir / "book pages.pdf";
  test::run_output("qpdf --empty --pages " + test::shell_quote(book.string()) + " 1-6 -- " +
                   test::shell_quote(pages.string()));
  ASSERT_TRUE(fs::is_regular_file(pages));
  test::write_pdf(dir / "alpha.pdf", test::text_document(2, "ALPHA"));

  Job job;
  JobDoc book_doc;
  book_doc.path = pages.string();
  JobDoc alpha;
  alpha.path = (dir / "alpha.pdf").string();
  alpha.redactions = {Redaction{1, {Rect{0.1f, 0.05f, 0.5f, 0.1f}}, "Privileged"}};
  job.docs = {book_doc, alpha};
  job.bates = Bates{true, "ABC", 1, 6, "", "br", 10, 18, "CONFIDENTIAL"};
  job.out_dir = (dir / "out").string();
  job.dpi = 72;

  auto first = produce_body(job, {}, {});
  ASSERT_TRUE(first.ok()) << first.error();
  wait_for_next_second();
  auto second = produce_body(job, {}, {});
  ASSERT_TRUE(second.ok()) << second.error();
  ASSERT_NE(first->folder, second->folder);

  // The same files under the same names with the same bytes, the logs (which hold the
  // digests) too.
  const auto first_files = folder_files(first->folder);
  const auto second_files = folder_files(second->folder);
  ASSERT_EQ(first_files.size(), 4u) << "two documents and two logs";
  for (const auto& [name, bytes] : first_files) {
    const auto other = second_files.find(name);
    ASSERT_NE(other, second_files.end()) << name << " was not produced again";
    EXPECT_TRUE(other->second == bytes) << name << " differs between two productions of the same job";
  }
  ASSERT_EQ(first->files.size(), 2u);
  ASSERT_EQ(second->files.size(), 2u);
  for (std::size_t i = 0; i < first->files.size(); ++i) {
    EXPECT_EQ(first->files[i].sha256, second->files[i].sha256);
    EXPECT_EQ(first->files[i].sha256, sha256_hex(test::read_bytes(second->files[i].output)));
    EXPECT_EQ(fs::path(first->files[i].output).filename(), fs::path(second->files[i].output).filename());
  }

  // The identifier: both elements the same value, made from the content; nothing of dates.
  for (const OutFile& file : first->files) {
    const json::Value described = test::qpdf_json(file.output);
    const json::Value& trailer = described.at("qpdf").at(1).at("trailer").at("value");
    ASSERT_TRUE(trailer.contains("/ID")) << file.output;
    const json::Value& id = trailer.at("/ID");
    ASSERT_TRUE(id.is_array() && id.size() == 2) << id.dump();
    EXPECT_EQ(id.at(0), id.at(1)) << file.output << ": the first element is not made from the content";
    EXPECT_FALSE(trailer.contains("/Info")) << file.output;
    const std::string bytes = test::read_bytes(file.output);
    EXPECT_EQ(bytes.find("/CreationDate"), std::string::npos) << file.output;
    EXPECT_EQ(bytes.find("/ModDate"), std::string::npos) << file.output;
  }
}

}  // namespace
}  // namespace qm::produce

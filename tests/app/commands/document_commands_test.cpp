/*
 * Runs doc_info, page_words and page_image through the invoke runner and checks their answers end
 * to end. Helpers build each request line as {"cmd","args"} JSON with paths escaped through JSON.
 * Binary answers land in bytes_dir as <id>.bin, where the JPEG header is read back for its size.
 * Answers are looked up by id, and ids follow the order of the request list from 1.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "pdf/pdf_fixtures.h"
#include "support/invoke.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

// Dumping a JSON string escapes quotes and backslashes, so any path becomes a valid literal.
std::string quoted(const std::filesystem::path& path) { return json::Value(path.string()).dump(); }

std::string request(const std::string& cmd, const std::string& args) {
  return R"({"cmd":")" + cmd + R"(","args":)" + args + "}";
}

std::string doc_info(const std::filesystem::path& path) {
  return request("doc_info", R"({"path":)" + quoted(path) + "}");
}

std::string page_words(const std::filesystem::path& path, long page) {
  return request("page_words", R"({"path":)" + quoted(path) + R"(,"page":)" + std::to_string(page) + "}");
}

std::string page_image(const std::filesystem::path& path, long page, long width) {
  return request("page_image", R"({"path":)" + quoted(path) + R"(,"page":)" + std::to_string(page) + R"(,"width":)" +
                                   std::to_string(width) + "}");
}

struct JpegSize {
  int width = 0;
  int height = 0;
};

JpegSize jpeg_size(const std::string& bytes) {
  tjhandle handle = tjInitDecompress();
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  // Only the header is parsed, not the image; a failure is recorded as a non-fatal expectation.
  const int rc = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &w, &h,
                                     &subsampling, &colorspace);
  tjDestroy(handle);
  EXPECT_EQ(rc, 0) << "not a JPEG";
  return {w, h};
}

class DocumentCommandsTest : public ::testing::Test {
 protected:
  AppSandbox sandbox;
  TempDir files;
  TempDir bytes_dir;

  // Byte answers are stored under the request id, so request 3's image is read from "3.bin".
  std::string saved_bytes(long id) { return read_bytes(bytes_dir / (std::to_string(id) + ".bin")); }
};

TEST_F(DocumentCommandsTest, SampleDocumentInspectedEndToEnd) {
  // The sample document is first written into the sandbox's temp folder, and its path is answered
  // as request 1.
  InvokeRun made = invoke({R"({"cmd":"sample_pdf"})"});
  ASSERT_EQ(made.status, 0) << made.output;
  const std::filesystem::path sample = sandbox.temp() / "Quillmark sample.pdf";
  ASSERT_EQ(answer(made, 1)["ok"], sample.string()) << made.output;

  InvokeRun run =
      invoke({doc_info(sample), page_words(sample, 0), page_image(sample, 0, 1000)}, false, bytes_dir.path());
  ASSERT_EQ(run.status, 0);
  // The answer line as printed keeps the record's key order.
  const std::string info = R"({"path":)" + quoted(sample) + R"(,"name":"Quillmark sample.pdf","bytes":)" +
                           std::to_string(std::filesystem::file_size(sample)) +
                           R"(,"pages":[{"w":612.0,"h":792.0},{"w":792.0,"h":612.0}],"scanned":false})";
  // Matched as raw text, so key order, the blank after "id": and the "612.0" float form all count.
  EXPECT_NE(run.output.find(R"({"id": 1, "ok": )" + info + "}"), std::string::npos) << run.output;

  bool found = false;
  for (const json::Value& word : answer(run, 2)["ok"]) {
    if (word["t"] != "123-45-6789") continue;
    found = true;
    const json::Value& r = word["r"];
    // Word rectangles are fractions of the page: each part is positive, and the box stays below 1
    // on both axes.
    for (const char* k : {"x", "y", "w", "h"}) EXPECT_GT(r[k].get<double>(), 0) << k;
    EXPECT_LT(r["x"].get<double>() + r["w"].get<double>(), 1);
    EXPECT_LT(r["y"].get<double>() + r["h"].get<double>(), 1);
  }
  EXPECT_TRUE(found) << answer(run, 2).dump();

  ASSERT_TRUE(answer(run, 3).contains("bytes")) << answer(run, 3).dump();
  const JpegSize size = jpeg_size(saved_bytes(3));
  EXPECT_EQ(size.width, 1000);
  // Height follows the page's aspect: 1000 × 792 / 612 = 1294.1, so 1294.
  EXPECT_EQ(size.height, 1294);
}

TEST_F(DocumentCommandsTest, PageImageWidthIsClamped) {
  write_text_pdf(files / "letter.pdf", {TestPage{612, 792, {{"text"}}}});
  // Requested widths are clamped to 64..4000. 10, -1 and 0 give 64; 4001 and 5000 give 4000; 65
  // and 4000 pass through.
  const std::vector<std::pair<long, int>> cases = {{10, 64}, {-1, 64},     {0, 64},      {64, 64},
                                                   {65, 65}, {4000, 4000}, {4001, 4000}, {5000, 4000}};
  std::vector<std::string> requests;
  for (const auto& c : cases) requests.push_back(page_image(files / "letter.pdf", 0, c.first));
  InvokeRun run = invoke(requests, false, bytes_dir.path());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Labels each failure with the requested width.
    SCOPED_TRACE(cases[i].first);
    ASSERT_TRUE(answer(run, static_cast<long>(i + 1)).contains("bytes")) << run.output;
    EXPECT_EQ(jpeg_size(saved_bytes(static_cast<long>(i + 1))).width, cases[i].second);
  }
}

TEST_F(DocumentCommandsTest, FailuresAnswerTheirTexts) {
  // Both pages are default TestPages, so the valid indices are 0 and 1 and page 2 is out of range.
  write_text_pdf(files / "two.pdf", {TestPage{}, TestPage{}});
  // qpdf writes a copy locked with a user password and 256-bit AES, which doc_info must refuse.
  run_tool("qpdf --encrypt user owner 256 -- '" + (files / "two.pdf").string() + "' '" +
           (files / "locked.pdf").string() + "'");
  const auto two = files / "two.pdf";
  InvokeRun run = invoke({
      page_words(two, 2),
      page_image(two, 2, 800),
      doc_info(files / "locked.pdf"),
      doc_info(files / "missing.pdf"),
      page_words(two, 65536),
      request("page_image", R"({"path":)" + quoted(two) + R"(,"page":0,"width":1.5})"),
      request("doc_info", "{}"),
      request("page_words", R"({"path":)" + quoted(two) + R"(,"page":-1})"),
  });
  EXPECT_EQ(answer(run, 1)["err"], "PageIndexOutOfBounds");
  EXPECT_EQ(answer(run, 2)["err"], "PageIndexOutOfBounds");
  EXPECT_EQ(answer(run, 3)["err"], "This PDF is password-protected. Remove the password and open it again.");
  EXPECT_EQ(answer(run, 4)["err"],
            "Could not open this PDF (IoError(\n    Os {\n        code: 2,\n        kind: NotFound,\n        message: "
            "\"No such file or directory\",\n    },\n)).");
  // 65536 is one past the largest u16, 65535. The -1 in the last request fails the same type.
  EXPECT_EQ(answer(run, 5)["err"],
            "invalid args `page` for command `page_words`: invalid value: integer `65536`, expected u16");
  EXPECT_EQ(answer(run, 6)["err"],
            "invalid args `width` for command `page_image`: invalid type: floating point `1.5`, expected i32");
  EXPECT_EQ(answer(run, 7)["err"],
            "invalid args `path` for command `doc_info`: command doc_info missing required key path");
  EXPECT_EQ(answer(run, 8)["err"],
            "invalid args `page` for command `page_words`: invalid value: integer `-1`, expected u16");
}

TEST_F(DocumentCommandsTest, DocInfoScannedRuleAndNames) {
  // Two pages with no text count as scanned. Text on the second page alone is enough to make a
  // document not scanned.
  write_text_pdf(files / "blank.pdf", {TestPage{}, TestPage{}});
  write_text_pdf(files / "late text.pdf", {TestPage{}, TestPage{612, 792, {{"words"}}}});
  {
    // The engine is bound in this process because a document is created here directly, not through
    // a command.
    bind_engine();
    auto doc = pdf::EngineDocument::create();
    ASSERT_TRUE(doc.ok());
    std::string bytes;
    // The empty document's bytes are gathered through save_copy's chunk callback and written out
    // as a zero-page file.
    ASSERT_TRUE(doc->save_copy([&](const std::uint8_t* d, std::size_t n) -> Result<void> {
                     bytes.append(reinterpret_cast<const char*>(d), n);
                     return {};
                   })
                    .ok());
    write_bytes(files / "none.pdf", bytes);
  }
  InvokeRun run =
      invoke({doc_info(files / "blank.pdf"), doc_info(files / "late text.pdf"), doc_info(files / "none.pdf"),
              doc_info(std::filesystem::path(QM_CORPUS_DIR) / "pdfjs-issue7229.pdf"),
              doc_info(std::filesystem::path(QM_CORPUS_DIR) / "pdfjs-calrgb.pdf")});
  for (long id = 1; id <= 5; ++id) ASSERT_TRUE(answer(run, id).contains("ok")) << run.output;
  const json::Value& blank = answer(run, 1)["ok"];
  EXPECT_EQ(blank["scanned"], true);
  EXPECT_EQ(blank["pages"].size(), 2u);
  EXPECT_EQ(blank["name"], "blank.pdf");
  EXPECT_EQ(blank["path"], (files / "blank.pdf").string());

  const json::Value& late = answer(run, 2)["ok"];
  EXPECT_EQ(late["scanned"], false);
  EXPECT_EQ(late["name"], "late text.pdf");

  const json::Value& none = answer(run, 3)["ok"];
  // A document with no pages has an empty page list and is not counted as scanned.
  EXPECT_EQ(none["pages"].dump(), "[]");
  EXPECT_EQ(none["scanned"], false);

  // Real files: image-only JPEG pages, and a text-heavy one.
  const json::Value& images = answer(run, 4)["ok"];
  EXPECT_EQ(images["pages"].size(), 2u);
  EXPECT_EQ(images["scanned"], true);
  // The bytes field is the corpus file's size on disk.
  EXPECT_EQ(images["bytes"], 1153154);
  const json::Value& text = answer(run, 5)["ok"];
  EXPECT_EQ(text["pages"].size(), 17u);
  EXPECT_EQ(text["scanned"], false);
}

TEST_F(DocumentCommandsTest, ManyParallelPageImagesOnOneFileAreAllAnswered) {
  // Page 0 is portrait, 612 by 792, and page 1 is landscape, 792 by 612.
  write_text_pdf(files / "doc.pdf", {TestPage{612, 792, {{"one"}}}, TestPage{792, 612, {{"two"}}}});
  std::vector<std::string> requests;
  // The 32 requests alternate between the two pages, with widths 300, 310, ... 610.
  for (int i = 0; i < 32; ++i) requests.push_back(page_image(files / "doc.pdf", i % 2, 300 + 10 * i));
  InvokeRun run = invoke(requests, false, bytes_dir.path());
  // The number of answers must equal the number of requests before each answer is checked.
  ASSERT_EQ(run.answers.size(), requests.size());
  for (int i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(answer(run, i + 1).contains("bytes")) << answer(run, i + 1).dump();
    const JpegSize size = jpeg_size(saved_bytes(i + 1));
    const int width = 300 + 10 * i;
    EXPECT_EQ(size.width, width);
    // Even i is page 0, taller than wide: i = 0 gives 300 × 792 / 612 = 388.2. Odd i = 1 gives 310
    // × 612 / 792 = 239.5. A tolerance just over 0.5 accepts rounding either way.
    const double ratio = i % 2 ? 612.0 / 792.0 : 792.0 / 612.0;
    EXPECT_NEAR(size.height, width * ratio, 0.5 + 1e-9);
  }
}

}  // namespace
}  // namespace qm::test

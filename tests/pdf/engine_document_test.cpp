/*
 * Exercises opening PDF files through the engine wrapper. open_document either yields a document
 * or answers one of two user texts, whose inner part comes from engine_error_text in a nested
 * debug-print layout. load_page checks the upper page bound itself. Documents made with create can
 * gain pages and objects and be written out through the writer callback of save_copy. A page must
 * not outlive its document, and concurrent opens must not borrow each other's engine error code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "pdf/engine_document.h"
#include "pdf/engine_error.h"
#include "pdf_fixtures.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

using pdf::EngineError;
using pdf::LibraryError;

// These are the two texts a user sees for a failed open: one for password protection, the other
// wrapping the engine error text for any other failure.
constexpr const char* kPassword = "This PDF is password-protected. Remove the password and open it again.";
constexpr const char* kMalformed = "Could not open this PDF (PdfiumLibraryInternalError(\n    FormatError,\n)).";

class EngineDocumentTest : public ::testing::Test {
 protected:
  // Each test binds the engine first, and dir is a fresh temporary folder.
  void SetUp() override { bind_engine(); }
  TempDir dir;
};

// Library codes map to kinds: 3 gives FormatError and 6 gives PageError, while 0 and 7 both give
// Unknown. I/O errors carry the errno, its kind and the system message.
TEST(EngineErrorText, KindsAndDetails) {
  struct Case {
    EngineError error;
    const char* text;
  } cases[] = {
      {EngineError::library(LibraryError::Unknown), "PdfiumLibraryInternalError(\n    Unknown,\n)"},
      {EngineError::library_code(3), "PdfiumLibraryInternalError(\n    FormatError,\n)"},
      {EngineError::library_code(6), "PdfiumLibraryInternalError(\n    PageError,\n)"},
      {EngineError::library_code(0), "PdfiumLibraryInternalError(\n    Unknown,\n)"},
      {EngineError::library_code(7), "PdfiumLibraryInternalError(\n    Unknown,\n)"},
      {EngineError::page_index_out_of_bounds(), "PageIndexOutOfBounds"},
      {EngineError::image(), "ImageError"},
      {EngineError::io(ENOENT),
       "IoError(\n    Os {\n        code: 2,\n        kind: NotFound,\n        message: \"No such file or "
       "directory\",\n"
       "    },\n)"},
      {EngineError::io(EACCES),
       "IoError(\n    Os {\n        code: 13,\n        kind: PermissionDenied,\n        message: \"Permission "
       "denied\",\n"
       "    },\n)"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf::engine_error_text(c.error), c.text);
}

TEST_F(EngineDocumentTest, OpenFailuresAnswerTheTwoUserTexts) {
  write_bytes(dir / "empty.pdf", "");
  write_bytes(dir / "garbage.pdf", "this is not a PDF at all, only some words\n");
  write_text_pdf(dir / "plain.pdf", {TestPage{612, 792, {{"secret"}}}});
  // The encrypted copy has a user password, so it gives the password text. The empty file, the
  // garbage file and the zero-byte corpus file all give the malformed text.
  run_tool("qpdf --encrypt user owner 256 -- '" + (dir / "plain.pdf").string() + "' '" + (dir / "locked.pdf").string() +
           "'");

  struct Case {
    std::filesystem::path path;
    std::string text;
  } cases[] = {
      {dir / "missing.pdf",
       "Could not open this PDF (IoError(\n    Os {\n        code: 2,\n        kind: NotFound,\n        message: "
       "\"No such file or directory\",\n    },\n))."},
      {dir / "empty.pdf", kMalformed},
      {dir / "garbage.pdf", kMalformed},
      {dir / "locked.pdf", kPassword},
      {std::filesystem::path(QM_CORPUS_DIR) / "qpdf-fuzz-70245.pdf", kMalformed},  // zero bytes
  };
  for (const Case& c : cases) {
    auto doc = pdf::open_document(c.path.string());
    ASSERT_FALSE(doc.ok()) << c.path;
    EXPECT_EQ(doc.error(), c.text) << c.path;
  }
}

TEST_F(EngineDocumentTest, PathThroughAFileIsAnIoError) {
  write_text_pdf(dir / "plain.pdf", {TestPage{}});
  // Treating a regular file as a folder fails in the operating system. The error is therefore an
  // I/O one with code 20, not a library one.
  auto doc = pdf::open_document((dir / "plain.pdf" / "inner.pdf").string());
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error(),
            "Could not open this PDF (IoError(\n    Os {\n        code: 20,\n        kind: NotADirectory,\n"
            "        message: \"Not a directory\",\n    },\n)).");
}

TEST_F(EngineDocumentTest, PathWithNulByteNeverOpensAShorterPath) {
  write_text_pdf(dir / "a", {TestPage{}});
  // The path holds an embedded NUL right after an existing file's name. The open must fail as an
  // I/O error rather than cut the path at the NUL and open that file.
  auto doc = pdf::open_document((dir / "a").string() + std::string(1, '\0') + "b.pdf");
  ASSERT_FALSE(doc.ok());
  EXPECT_TRUE(doc.error().starts_with("Could not open this PDF (IoError(")) << doc.error();
}

TEST_F(EngineDocumentTest, LoadPageBoundsAndPageSizes) {
  write_text_pdf(dir / "two.pdf", {TestPage{612, 792, {}}, TestPage{792, 612, {}}});
  auto doc = pdf::open_document((dir / "two.pdf").string());
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_EQ(doc->page_count(), 2);
  EXPECT_EQ(doc->form(), nullptr);

  auto second = pdf::load_page(*doc, 1);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->width(), 792.0f);
  EXPECT_EQ(second->height(), 612.0f);
  // A loaded page remembers the handle of the document it came from.
  EXPECT_EQ(second->document(), doc->handle());

  // Index 2 of two pages fails in the wrapper's own bound check. Index -1 reaches the engine and
  // comes back as an Unknown library error.
  auto past = pdf::load_page(*doc, 2);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), "PageIndexOutOfBounds");
  auto negative = pdf::load_page(*doc, -1);
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(negative.error(), "PdfiumLibraryInternalError(\n    Unknown,\n)");
}

TEST_F(EngineDocumentTest, ZeroPageDocumentOpensWithNoPages) {
  {
    auto doc = pdf::EngineDocument::create();
    ASSERT_TRUE(doc.ok());
    std::string bytes;
    // save_copy passes the bytes to the callback, which appends each block it is given. The block
    // closes the created document before the file is reopened.
    auto saved = doc->save_copy([&](const std::uint8_t* data, std::size_t size) -> Result<void> {
      bytes.append(reinterpret_cast<const char*>(data), size);
      return {};
    });
    ASSERT_TRUE(saved.ok()) << saved.error();
    write_bytes(dir / "none.pdf", bytes);
  }
  auto doc = pdf::open_document((dir / "none.pdf").string());
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_EQ(doc->page_count(), 0);
  auto page = pdf::load_page(*doc, 0);
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.error(), "PageIndexOutOfBounds");
}

// Only the document with a form field keeps a form environment, and its pages share that same
// environment. An annotation alone does not make one.
TEST_F(EngineDocumentTest, FormEnvironmentKeptOnlyForDocumentsWithForms) {
  write_bytes(dir / "form.pdf", form_field_pdf());
  write_bytes(dir / "annot.pdf", annotation_pdf());
  auto form = pdf::open_document((dir / "form.pdf").string());
  ASSERT_TRUE(form.ok()) << form.error();
  EXPECT_NE(form->form(), nullptr);
  auto page = pdf::load_page(*form, 0);
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->form(), form->form());

  auto plain = pdf::open_document((dir / "annot.pdf").string());
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain->form(), nullptr);
}

TEST_F(EngineDocumentTest, ChangedPageRegeneratesItsContentWhenClosed) {
  const pdf::Engine& eng = pdf::engine();
  std::string bytes;
  {
    auto doc = pdf::EngineDocument::create();
    ASSERT_TRUE(doc.ok());
    auto font = doc->load_standard_font("Helvetica");
    ASSERT_TRUE(font.ok());
    {
      auto page = doc->append_page(300, 200);
      ASSERT_TRUE(page.ok());
      auto object = eng.FPDFPageObj_CreateTextObj(doc->handle(), *font, 12);
      const std::u16string text = u"kept";
      // The engine takes UTF-16 text, hence the cast of the u16string to its wide-string type.
      ASSERT_TRUE(eng.FPDFText_SetText(object, reinterpret_cast<pdf::FPDF_WIDESTRING>(text.c_str())));
      // An identity scale with a translation of 20, 100 places the text at that point in page
      // space.
      eng.FPDFPageObj_Transform(object, 1, 0, 0, 1, 20, 100);
      page->insert_object(object);
    }  // closed without an explicit generate_content
    auto saved = doc->save_copy([&](const std::uint8_t* data, std::size_t size) -> Result<void> {
      bytes.append(reinterpret_cast<const char*>(data), size);
      return {};
    });
    ASSERT_TRUE(saved.ok());
  }
  write_bytes(dir / "made.pdf", bytes);
  auto doc = pdf::open_document((dir / "made.pdf").string());
  ASSERT_TRUE(doc.ok()) << doc.error();
  auto page = pdf::load_page(*doc, 0);
  ASSERT_TRUE(page.ok());
  // Four characters from the text API mean the text object inserted before the page closed reached
  // the saved content stream.
  auto text = eng.FPDFText_LoadPage(page->handle());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(eng.FPDFText_CountChars(text), 4);
  eng.FPDFText_ClosePage(text);
}

// Closing a document under an open page would leave the page pointing into freed engine
// memory: the process ends instead. Not in the fixture: the child would make its temporary
// folder and die without removing it.
TEST(EngineDocumentDeathTest, DocumentClosedBeforeItsPageEndsTheProcess) {
  // The threadsafe style starts the child from a fresh run of the test binary instead of forking
  // the current process state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The page is moved into an optional declared outside the inner block. Destroying the moved
  // document there leaves the page alive, which must end the process with this message.
  EXPECT_DEATH(
      {
        bind_engine();
        auto doc = pdf::EngineDocument::create();
        auto page = doc->append_page(100, 100);
        std::optional<pdf::EnginePage> kept(std::move(*page));
        { pdf::EngineDocument gone = std::move(*doc); }
      },
      "a PDF page outlived its document");
}

TEST_F(EngineDocumentTest, SaveReportsTheWritersOwnFailure) {
  auto doc = pdf::EngineDocument::create();
  ASSERT_TRUE(doc.ok());
  { auto page = doc->append_page(100, 100); }
  int calls = 0;
  auto saved = doc->save_copy([&](const std::uint8_t*, std::size_t) -> Result<void> {
    ++calls;
    return fail("disk full");
  });
  ASSERT_FALSE(saved.ok());
  // The writer's own error comes back unchanged, and a single call shows that saving stops at the
  // first failed write.
  EXPECT_EQ(saved.error(), "disk full");
  EXPECT_EQ(calls, 1);
}

TEST_F(EngineDocumentTest, DocumentReadsItsFileOnDemandUntilClosed) {
  // The reader keeps the file open: removing the path after opening must not break later
  // page loads, which pull blocks from the open file.
  std::vector<TestPage> pages(30, TestPage{612, 792, {{"page text"}}});
  write_text_pdf(dir / "many.pdf", pages);
  auto doc = pdf::open_document((dir / "many.pdf").string());
  ASSERT_TRUE(doc.ok());
  std::filesystem::remove(dir / "many.pdf");
  for (int i = 0; i < 30; ++i) {
    auto page = pdf::load_page(*doc, i);
    ASSERT_TRUE(page.ok()) << i << page.error();
  }
}

// The engine's error code is process-wide and survives successful loads. Failures of one
// kind must never borrow the code of a concurrent failure of another kind.
TEST_F(EngineDocumentTest, ConcurrentOpenFailuresKeepTheirOwnTexts) {
  write_bytes(dir / "garbage.pdf", "not a PDF\n");
  write_text_pdf(dir / "plain.pdf", {TestPage{}});
  run_tool("qpdf --encrypt user owner 256 -- '" + (dir / "plain.pdf").string() + "' '" + (dir / "locked.pdf").string() +
           "'");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        // which rotates each thread over the three files, so different threads meet different
        // failure kinds at the same time. wrong counts any mismatched outcome across all 360
        // opens.
        const int which = (t + i) % 3;
        if (which == 0) {
          auto doc = pdf::open_document((dir / "garbage.pdf").string());
          if (doc.ok() || doc.error() != kMalformed) ++wrong;
        } else if (which == 1) {
          auto doc = pdf::open_document((dir / "locked.pdf").string());
          if (doc.ok() || doc.error() != kPassword) ++wrong;
        } else {
          auto doc = pdf::open_document((dir / "plain.pdf").string());
          if (!doc.ok()) ++wrong;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Runs the death tests in a fresh temporary folder. The output must show that the death test
// passed, and left, which lists anything still in the folder afterwards, must be empty.
TEST(EngineDocumentTempFolders, DeathTestsLeaveNothingInTheTemporaryFolder) {
  const test::DeathTestRun run = test::run_death_tests_in_fresh_temp();
  EXPECT_NE(run.output.find("[       OK ] EngineDocumentDeathTest."), std::string::npos) << run.output;
  EXPECT_EQ(run.left, std::vector<std::string>{}) << run.output;
}

}  // namespace
}  // namespace qm::test

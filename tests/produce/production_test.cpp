/*
 * Runs whole productions through produce_body on fixture PDFs in a temporary folder and checks the
 * produced files, both CSV logs, the progress events and the folder layout. The Production fixture
 * binds the PDF engine, writes sources with the fixture builder and records every progress event.
 * Its job has stamping on, prefix ABC, six digits, bottom-right placement, naming by Bates and 100
 * dpi. Produced files are read back through PDFium, pdftotext and qpdf. The checks therefore cover
 * what a viewer extracts, where each word sits on the displayed page and which objects are left in
 * the bytes.
 */
#include "produce/production.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "core/sha256.h"
#include "pdf/engine_document.h"
#include "produce_fixtures.h"
#include "support/test_support.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class Production : public ::testing::Test {
 protected:
  // Each test binds the engine before any fixture PDF is opened or produced.
  void SetUp() override { test::bind_pdf_engine(); }

  fs::path source(const std::string& name, const test::FixtureDocument& doc) {
    fs::path path = dir_ / name;
    test::write_pdf(path, doc);
    return path;
  }

  // The Bates fields follow the array order the reader accepts: enabled, prefix, start, digits,
  // suffix, position, size, margin, legend.
  Job job(std::vector<JobDoc> docs) {
    Job j;
    j.docs = std::move(docs);
    j.bates = Bates{true, "ABC", 1, 6, "", "br", 10, 18, ""};
    // Output goes under out in the temporary folder, and each run makes its own production folder
    // inside it.
    j.out_dir = (dir_ / "out").string();
    j.name_by_bates = true;
    j.dpi = 100;
    return j;
  }

  // Events from every run in one test are added to events_, so a test that runs twice sees both
  // runs' events.
  Result<Report> run(const Job& j, const ProduceOptions& options = {}) {
    return produce_body(
        j, [this](const ProduceProgress& p) { events_.push_back(p); }, options);
  }

  // Sorted so that ElementsAre does not depend on the order the directory lists its entries.
  std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  std::vector<ProduceProgress> events_;
};

JobDoc doc_at(const fs::path& path, std::vector<Redaction> redactions = {}) {
  JobDoc d;
  d.path = path.string();
  d.redactions = std::move(redactions);
  return d;
}

TEST_F(Production, BatesNumbersRunAcrossDocumentsWithProgressAfterEveryPage) {
  fs::path a = source("alpha.pdf", test::text_document(3, "ALPHA"));
  fs::path b = source("beta.pdf", test::text_document(2, "BETA"));
  JobDoc first = doc_at(a, {Redaction{1, {Rect{0.1f, 0.05f, 0.5f, 0.1f}}, "Privileged"}});
  // The request and description carry surrounding spaces, a tab and a newline, and the report and
  // the log must show them trimmed.
  first.request = "  RFP 1 ";
  first.description = "\tContract\n";
  auto report = run(job({first, doc_at(b)}));
  ASSERT_TRUE(report.ok()) << report.error();

  ASSERT_EQ(report->files.size(), 2u);
  EXPECT_EQ(report->pages, 5u);
  const OutFile& fa = report->files[0];
  const OutFile& fb = report->files[1];
  EXPECT_EQ(fa.first, "ABC000001");
  EXPECT_EQ(fa.last, "ABC000003");
  EXPECT_EQ(fb.first, "ABC000004");
  EXPECT_EQ(fb.last, "ABC000005");
  EXPECT_EQ(fa.pages, 3u);
  EXPECT_EQ(fa.redactions, 1u);
  EXPECT_EQ(fa.request, "RFP 1");
  EXPECT_EQ(fa.description, "Contract");
  EXPECT_EQ(fa.source, a.string());
  EXPECT_EQ(fs::path(fa.output).filename(), "ABC000001-ABC000003.pdf");
  EXPECT_EQ(fs::path(fb.output).filename(), "ABC000004-ABC000005.pdf");
  EXPECT_EQ(fs::path(fa.output).parent_path().string(), report->folder);
  EXPECT_THAT(fs::path(report->folder).filename().string(), ::testing::StartsWith("Production "));

  // The digest in the log is the digest of the bytes on disk.
  for (const OutFile& f : report->files) EXPECT_EQ(f.sha256, hex_digest(sha256_digest(test::read_bytes(f.output))));

  // Every page carries its own number, bottom right.
  for (const OutFile& f : report->files) {
    std::vector<std::string> texts = test::engine_page_texts(f.output);
    int pages = static_cast<int>(texts.size());
    for (int i = 0; i < pages; ++i) {
      // Numbers run on across documents: beta's pages start at 4, after alpha's three.
      const std::uint64_t n = (f.first == "ABC000001" ? 1 : 4) + i;
      // Prepending "ABC00000" works only while n is one digit, which holds for the five pages
      // here.
      std::string label = "ABC00000" + std::to_string(n);
      EXPECT_THAT(texts[i], HasSubstr(label)) << f.output << " page " << i;
      auto words = test::bbox_words(f.output, i + 1);
      bool found = false;
      for (const auto& w : words) {
        if (w.text != label) continue;
        found = true;
        // The number's right edge sits the 18 pt margin in from the 612 pt width. Its top, in
        // pdftotext's top-left coordinates, is near 772, close to the bottom of the 792 pt page.
        EXPECT_NEAR(w.x_max, 612 - 18, 3.0);
        EXPECT_NEAR(w.y_max, 772, 3.0);
      }
      EXPECT_TRUE(found) << label;
    }
  }

  // One event per page, in order. file is the 0-based document index, and page counts from 1
  // across the whole production, so the second document's pages are 4 and 5.
  ASSERT_EQ(events_.size(), 5u);
  const std::pair<std::uint64_t, std::uint32_t> expected[] = {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(events_[i].file, expected[i].first);
    EXPECT_EQ(events_[i].page, expected[i].second);
    EXPECT_EQ(events_[i].files, 2u);
    EXPECT_EQ(events_[i].pages, 5u);
  }
  // The keys come out as file, files, page, pages, with no spaces.
  EXPECT_EQ(events_[0].to_json(), R"({"file":0,"files":2,"page":1,"pages":5})");

  EXPECT_EQ(report->log, report->folder + "/Production log.csv");
  EXPECT_EQ(report->redaction_log, report->folder + "/Redaction log.csv");
  // The log names files without their folders. The second row's empty request and description
  // leave two empty cells at its end.
  EXPECT_EQ(test::read_bytes(report->log),
            "Bates Begin,Bates End,Pages,Redactions,Source File,Produced File,SHA-256,Responsive to Request,"
            "Description\n"
            "ABC000001,ABC000003,3,1,alpha.pdf,ABC000001-ABC000003.pdf," +
                fa.sha256 +
                ",RFP 1,Contract\n"
                "ABC000004,ABC000005,2,0,beta.pdf,ABC000004-ABC000005.pdf," +
                fb.sha256 + ",,\n");
  // Only the redacted page has a row: the 0-based page 1 is Bates ABC000002 and Source Page 2.
  EXPECT_EQ(test::read_bytes(report->redaction_log),
            "Bates Number,Source File,Source Page,Reason\nABC000002,alpha.pdf,2,Privileged\n");
  EXPECT_THAT(folder_entries(report->folder), ElementsAre("ABC000001-ABC000003.pdf", "ABC000004-ABC000005.pdf",
                                                          "Production log.csv", "Redaction log.csv"));
}

// With stamping off, numbers are still assigned and logged but nothing is drawn, and the file is
// named by stem although name_by_bates is true. Three digits are too few for 1234567, which is
// written in full.
TEST_F(Production, StampingOffStillNumbersAndNamesByStem) {
  fs::path a = source("report.final.pdf", test::text_document(2, "GAMMA"));
  Job j = job({doc_at(a, {Redaction{0, {Rect{0, 0, 1, 1}}, ""}})});
  j.bates.enabled = false;
  j.bates.start = 1234567;
  j.bates.digits = 3;
  auto report = run(j);
  ASSERT_TRUE(report.ok()) << report.error();
  const OutFile& f = report->files[0];
  EXPECT_EQ(f.first, "ABC1234567");
  EXPECT_EQ(f.last, "ABC1234568");
  EXPECT_EQ(fs::path(f.output).filename(), "report.final (produced).pdf");
  for (const std::string& text : test::engine_page_texts(f.output)) EXPECT_THAT(text, Not(HasSubstr("ABC")));
  // An empty reason is logged as Redacted.
  EXPECT_EQ(test::read_bytes(report->redaction_log),
            "Bates Number,Source File,Source Page,Reason\nABC1234567,report.final.pdf,1,Redacted\n");
}

// The legend stays on the number's edge but moves to the other side: br puts it bottom left and tl
// top right. tc, centered, puts it top left. A legend of only spaces and a tab draws nothing.
TEST_F(Production, LegendGoesToTheMirroredCornerAndBlankLegendIsNotDrawn) {
  fs::path a = source("a.pdf", test::text_document(1, "DELTA"));
  struct Case {
    const char* position;
    const char* legend;
    bool legend_right;
    bool legend_top;
  } cases[] = {{"br", "CONFIDENTIAL", false, false},
               {"tl", "CONFIDENTIAL", true, true},
               {"tc", "CONFIDENTIAL", false, true},
               {"br", " \t ", false, false}};
  for (const Case& c : cases) {
    Job j = job({doc_at(a)});
    j.bates.position = c.position;
    j.bates.legend = c.legend;
    auto report = run(j);
    ASSERT_TRUE(report.ok()) << report.error();
    auto words = test::bbox_words(report->files[0].output, 1);
    bool found = false;
    for (const auto& w : words) {
      if (w.text != "CONFIDENTIAL") continue;
      found = true;
      if (c.legend_right)
        EXPECT_NEAR(w.x_max, 594, 3.0) << c.position;
      else
        EXPECT_NEAR(w.x_min, 18, 1.5) << c.position;
      if (c.legend_top)
        EXPECT_LT(w.y_max, 40) << c.position;
      else
        EXPECT_GT(w.y_min, 750) << c.position;
    }
    // A word is found only for the real legend; the blank one must leave none.
    EXPECT_EQ(found, std::string(c.legend) == "CONFIDENTIAL") << c.position;
  }
}

// Where the number and the legend land, as pdftotext reads them, on pages of every rotation,
// with and without a crop box, copied and burned. The values were read from the stamps as the
// engine placed them on its own page objects; any other way of writing a stamp must draw it on
// the same spot.
TEST_F(Production, StampsLandWhereTheEngineWouldPlaceThem) {
  test::FixtureDocument doc;
  const struct {
    double width, height;
    int rotate;
    const char* crop;
  } pages[] = {{612, 792, 0, ""},
               {612, 792, 90, ""},
               {612, 792, 180, ""},
               {612, 792, 270, ""},
               {612, 792, 0, "40 60 560 700"},
               {612, 792, 90, "40.5 60 560 700.25"},
               {595, 842, 0, ""},
               {612, 792, 90, ""},
               {612, 792, 270, "40 60 560 700"}};
  for (const auto& p : pages) {
    test::FixturePage page;
    page.width = p.width;
    page.height = p.height;
    page.rotate = p.rotate;
    page.crop_box = p.crop;
    page.lines.push_back({"body", 100, 400, 12});
    doc.pages.push_back(page);
  }
  fs::path a = source("a.pdf", doc);
  std::vector<Redaction> burned;
  // The 0-based pages 6, 7 and 8, shown as pages 7 to 9, are burned with the reason PII; the
  // others are copied.
  for (std::uint16_t p : {6, 7, 8}) burned.push_back({p, {Rect{0.3f, 0.4f, 0.2f, 0.1f}}, "PII"});

  struct Expected {
    int page;
    const char* word;
    double x_min, y_min, x_max, y_max;
  };
  const struct {
    const char* position;
    std::vector<Expected> expected;
  } cases[] = {
      {"br",
       {
           {1, "CONFIDENTIAL", 21.250000, 760.193012, 106.856000, 770.830512},
           {1, "QM000001", 536.549990, 760.193012, 593.440490, 770.830512},
           {2, "CONFIDENTIAL", 21.250000, 580.193010, 106.856000, 590.830510},
           {2, "QM000002", 714.850040, 580.193010, 771.740540, 590.830510},
           {3, "CONFIDENTIAL", 21.250000, 760.193010, 106.856000, 770.830510},
           {3, "QM000003", 534.650024, 760.193010, 591.540524, 770.830510},
           {4, "CONFIDENTIAL", 21.250000, 580.193012, 106.856000, 590.830512},
           {4, "QM000004", 714.650024, 580.193012, 771.540524, 590.830512},
           {5, "CONFIDENTIAL", 21.250000, 608.193012, 106.856000, 618.830512},
           {5, "QM000005", 442.750000, 608.193012, 499.640500, 618.830512},
           {6, "CONFIDENTIAL", 21.250000, 487.693010, 106.856000, 498.330510},
           {6, "QM000006", 562.950010, 487.693010, 619.840510, 498.330510},
           {7, "PII", 180.500000, 375.138010, 191.507000, 383.463010},
           {7, "CONFIDENTIAL", 21.250000, 810.193012, 106.856000, 820.830512},
           {7, "QM000007", 517.650020, 810.193012, 574.540520, 820.830512},
           {8, "PII", 239.600010, 271.638010, 250.607010, 279.963010},
           {8, "CONFIDENTIAL", 21.250000, 580.193012, 106.856000, 590.830512},
           {8, "QM000008", 714.750000, 580.193012, 771.640500, 590.830512},
           {9, "PII", 194.000000, 230.238010, 205.007000, 238.563010},
           {9, "CONFIDENTIAL", 21.250000, 488.193012, 106.856000, 498.830512},
           {9, "QM000009", 562.750000, 488.193012, 619.640500, 498.830512},
       }},
      {"tc",
       {
           {1, "CONFIDENTIAL", 21.250000, 22.193010, 106.856000, 32.830510},
           {1, "QM000001", 278.899990, 22.193010, 335.790490, 32.830510},
           {2, "CONFIDENTIAL", 21.250000, 22.193001, 106.856000, 32.830501},
           {2, "QM000002", 368.050020, 22.193001, 424.940520, 32.830501},
           {3, "QM000003", 277.950010, 22.193001, 334.840510, 32.830501},
           {3, "CONFIDENTIAL", 21.250000, 22.193001, 106.856000, 32.830501},
           {4, "QM000004", 367.950010, 22.193010, 424.840510, 32.830510},
           {4, "CONFIDENTIAL", 21.250000, 22.193010, 106.856000, 32.830510},
           {5, "CONFIDENTIAL", 21.250000, 22.193010, 106.856000, 32.830510},
           {5, "QM000005", 232.000000, 22.193010, 288.890500, 32.830510},
           {6, "CONFIDENTIAL", 21.250000, 22.192997, 106.856000, 32.830497},
           {6, "QM000006", 292.100010, 22.192997, 348.990510, 32.830497},
           {7, "CONFIDENTIAL", 21.250000, 22.193010, 106.856000, 32.830510},
           {7, "QM000007", 269.450010, 22.193010, 326.340510, 32.830510},
           {7, "PII", 180.500000, 375.138010, 191.507000, 383.463010},
           {8, "CONFIDENTIAL", 21.250000, 22.193010, 106.856000, 32.830510},
           {8, "QM000008", 368.000000, 22.193010, 424.890500, 32.830510},
           {8, "PII", 239.600010, 271.638010, 250.607010, 279.963010},
           {9, "CONFIDENTIAL", 21.250000, 22.193010, 106.856000, 32.830510},
           {9, "QM000009", 292.000000, 22.193010, 348.890500, 32.830510},
           {9, "PII", 194.000000, 230.238010, 205.007000, 238.563010},
       }},
  };
  // Both placements use prefix QM, an 11.5 pt size and a 21.25 pt margin, which shows as the
  // legend's x_min of 21.25 on every page.
  for (const auto& c : cases) {
    Job j = job({doc_at(a, burned)});
    j.bates.prefix = "QM";
    j.bates.position = c.position;
    j.bates.size = 11.5f;
    j.bates.margin = 21.25f;
    // The legend's surrounding spaces must not show: the expected word is CONFIDENTIAL alone.
    j.bates.legend = " CONFIDENTIAL ";
    auto report = run(j);
    ASSERT_TRUE(report.ok()) << report.error();
    // Every word but the body text is collected, so a stray or doubled stamp makes the counts
    // differ.
    std::vector<std::pair<int, test::BoxWord>> found;
    for (int page = 1; page <= static_cast<int>(std::size(pages)); ++page) {
      for (const test::BoxWord& w : test::bbox_words(report->files[0].output, page)) {
        if (w.text != "body") found.push_back({page, w});
      }
    }
    EXPECT_EQ(found.size(), c.expected.size()) << c.position;
    for (const Expected& e : c.expected) {
      SCOPED_TRACE(std::string(c.position) + " page " + std::to_string(e.page) + " " + e.word);
      auto same = [&e](const auto& f) { return f.first == e.page && f.second.text == e.word; };
      // Each expected word must appear exactly once on its page before its box is compared within
      // 0.01 pt.
      ASSERT_EQ(std::count_if(found.begin(), found.end(), same), 1);
      const test::BoxWord& w = std::find_if(found.begin(), found.end(), same)->second;
      EXPECT_NEAR(w.x_min, e.x_min, 0.01);
      EXPECT_NEAR(w.y_min, e.y_min, 0.01);
      EXPECT_NEAR(w.x_max, e.x_max, 0.01);
      EXPECT_NEAR(w.y_max, e.y_max, 0.01);
    }
  }
}

// Burned pages are put between the copied ones: each page must come out at its own place, of
// its own size and turn.
TEST_F(Production, CopiedAndBurnedPagesKeepTheirOrderSizesAndTurns) {
  struct Page {
    double width, height;
    int rotate;
    const char* crop_box;
    bool burned;
  } pages[] = {
      {612, 792, 0, "", false},
      {300, 500, 90, "", true},
      {842, 595, 0, "", true},
      {400, 400, 270, "", false},
      {612, 792, 180, "50 60 400 700", false},
      {200, 900, 0, "", true},
  };
  test::FixtureDocument doc;
  std::vector<Redaction> redactions;
  for (std::size_t i = 0; i < std::size(pages); ++i) {
    test::FixturePage page;
    page.width = pages[i].width;
    page.height = pages[i].height;
    page.rotate = pages[i].rotate;
    page.crop_box = pages[i].crop_box;
    page.lines = {{"PAGE" + std::to_string(i + 1), 100, 200, 12}};
    doc.pages.push_back(page);
    // Only pages marked burned get a redaction, and the reason R<n> is what the burned page must
    // show as text.
    if (pages[i].burned) {
      redactions.push_back(
          {static_cast<std::uint16_t>(i), {Rect{0.05f, 0.05f, 0.3f, 0.05f}}, "R" + std::to_string(i + 1)});
    }
  }
  fs::path a = source("a.pdf", doc);
  auto report = run(job({doc_at(a, redactions)}));
  ASSERT_TRUE(report.ok()) << report.error();

  auto source_doc = pdf::open_document(a.string());
  auto produced = pdf::open_document(report->files[0].output);
  ASSERT_TRUE(source_doc.ok() && produced.ok());
  ASSERT_EQ(produced->page_count(), static_cast<int>(std::size(pages)));
  const std::vector<std::string> texts = test::engine_page_texts(report->files[0].output);
  for (int i = 0; i < produced->page_count(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    auto before = pdf::load_page(*source_doc, i);
    auto after = pdf::load_page(*produced, i);
    ASSERT_TRUE(before.ok() && after.ok());
    // The turn is read from the source page, so a copied page must match it exactly.
    const int turn = pdf::engine().FPDFPage_GetRotation(before->handle());
    // Sizes as displayed; a burned page is a picture of the page as displayed, so it is upright.
    EXPECT_NEAR(after->width(), before->width(), 0.01);
    EXPECT_NEAR(after->height(), before->height(), 0.01);
    EXPECT_EQ(pdf::engine().FPDFPage_GetRotation(after->handle()), pages[i].burned ? 0 : turn);
    const std::string number = "ABC00000" + std::to_string(i + 1);
    EXPECT_THAT(texts[i], HasSubstr(number));
    if (pages[i].burned) {
      EXPECT_THAT(texts[i], HasSubstr("R" + std::to_string(i + 1)));
      // The burned page's own text is gone from the text layer; the number and the reason remain.
      EXPECT_THAT(texts[i], Not(HasSubstr("PAGE")));
    } else {
      EXPECT_THAT(texts[i], HasSubstr("PAGE" + std::to_string(i + 1)));
    }
  }
}

// A crop box that meets the media box only at a corner leaves a page the engine shows with no
// area: the reviewer saw nothing of it, so nothing of it may be produced, copied or redacted.
// A crop box that has no area itself is no crop box: the page shows its media box.
TEST_F(Production, APageShownWithNoAreaIsProducedWithNoAreaAndNothingOnIt) {
  struct Case {
    const char* crop_box;
    bool redacted;
    bool shown;
  } cases[] = {
      {"600 800 1000 1000", false, false},
      {"600 800 1000 1000", true, false},
      {"0 0 0 0", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.crop_box) + (c.redacted ? " redacted" : ""));
    test::FixtureDocument doc = test::text_document(2, "HIDDEN");
    doc.pages[0].width = 600;
    doc.pages[0].height = 800;
    doc.pages[0].crop_box = c.crop_box;
    fs::path a = source("a.pdf", doc);
    std::vector<Redaction> redactions;
    if (c.redacted) redactions.push_back({0, {Rect{0.1f, 0.1f, 0.5f, 0.5f}}, "Gone"});
    auto report = run(job({doc_at(a, redactions)}));
    ASSERT_TRUE(report.ok()) << report.error();
    const std::string out = report->files[0].output;
    auto produced = pdf::open_document(out);
    ASSERT_TRUE(produced.ok());
    ASSERT_EQ(produced->page_count(), 2);
    auto page = pdf::load_page(*produced, 0);
    ASSERT_TRUE(page.ok());
    const std::vector<std::string> texts = test::engine_page_texts(out);
    // A crop box with no area is ignored, so the page keeps its 600 by 800 media box and its text.
    if (c.shown) {
      EXPECT_EQ(page->width(), 600.0f);
      EXPECT_EQ(page->height(), 800.0f);
      EXPECT_THAT(texts[0], HasSubstr("HIDDEN page 1"));
      continue;
    }
    // The crop box 600 800 1000 1000 meets the 600 by 800 media box only at its corner, so the
    // page comes out 0 by 0.
    EXPECT_EQ(page->width(), 0.0f);
    EXPECT_EQ(page->height(), 0.0f);
    EXPECT_EQ(texts[0], "");
    // The page text is checked in the raw bytes and through pdftotext as well as PDFium, so that
    // it is absent from the file, not just hidden.
    EXPECT_THAT(test::read_bytes(out), Not(HasSubstr("HIDDEN page 1")));
    EXPECT_THAT(test::run_output("pdftotext " + test::shell_quote(out) + " -"), Not(HasSubstr("HIDDEN page 1")));
    // The page still takes its number, and the next one is produced as ever.
    EXPECT_THAT(texts[1], HasSubstr("HIDDEN page 2"));
    EXPECT_THAT(texts[1], HasSubstr("ABC000002"));
  }
}

// The missing middle document fails the run before any page is produced. No progress is sent, and
// the production folder, already made, is left empty.
TEST_F(Production, FailedCountingPassLeavesAnEmptyFolderAndNoProgress) {
  fs::path a = source("a.pdf", test::text_document(1, "ONE"));
  fs::path c = source("c.pdf", test::text_document(1, "THREE"));
  auto report = run(job({doc_at(a), doc_at(dir_ / "missing.pdf"), doc_at(c)}));
  ASSERT_FALSE(report.ok());
  EXPECT_THAT(report.error(), ::testing::StartsWith("Could not open this PDF (IoError"));
  EXPECT_TRUE(events_.empty());
  std::vector<std::string> folders = folder_entries((dir_ / "out").string());
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(fs::is_empty(dir_ / "out" / folders[0]));
}

TEST_F(Production, AFileThatCannotBeWrittenLeavesOnlyTheFilesFinishedBefore) {
  fs::path a = source("a.pdf", test::text_document(1, "SMALL"));
  fs::path b = source("b.pdf", test::text_document(40, "LARGE"));
  // A first run tells the sizes, so the second can run out of room between the two files.
  auto sized = run(job({doc_at(a), doc_at(b)}));
  ASSERT_TRUE(sized.ok()) << sized.error();
  const auto small = fs::file_size(sized->files[0].output);
  const auto large = fs::file_size(sized->files[1].output);
  // The log must be smaller than the small file, so that a limit which lets the small file through
  // would also let the log through.
  ASSERT_LT(fs::file_size(sized->log), small);
  ASSERT_LT(small, large);

  Result<Report> report = fail("not run");
  {
    // The limit sits halfway between the two sizes: the one-page file fits, the forty-page one
    // does not.
    test::ScopedFileSizeLimit disk_full((small + large) / 2);
    report = run(job({doc_at(a), doc_at(b)}));
  }
  ASSERT_FALSE(report.ok());
  std::vector<std::string> folders = folder_entries((dir_ / "out").string());
  // The sizing run's folder and this run's: both names begin with the same time, so the later one
  // sorts second.
  ASSERT_EQ(folders.size(), 2u);
  const fs::path folder = dir_ / "out" / folders[1];
  // The failed file spans ABC000002 to ABC000041, its 40 pages following the first file's single
  // page.
  EXPECT_EQ(report.error(),
            "Cannot write " + (folder / "ABC000002-ABC000041.pdf").string() + ": File too large (os error 27)");
  // The finished file stays whole; the failed one and the logs are nowhere, not even in part.
  EXPECT_THAT(folder_entries(folder.string()), ElementsAre("ABC000001.pdf"));
  EXPECT_EQ(fs::file_size(folder / "ABC000001.pdf"), small);
  EXPECT_THAT(test::engine_page_texts(folder / "ABC000001.pdf"), ElementsAre(HasSubstr("SMALL page 1")));
}

TEST_F(Production, FolderThatCannotBeMadeIsReported) {
  test::write_pdf(dir_ / "file", test::text_document(1, "X"));
  Job j = job({});
  // A regular file stands where the output folder should be, so the production folder cannot be
  // made under it.
  j.out_dir = (dir_ / "file").string();
  auto report = run(j);
  ASSERT_FALSE(report.ok());
  EXPECT_THAT(report.error(), ::testing::MatchesRegex("Cannot create the output folder .*/file/Production "
                                                      "[0-9-]+ [0-9]+: Not a directory \\(os error 20\\)"));
}

TEST_F(Production, JobWithoutDocumentsWritesHeadersOnly) {
  auto report = run(job({}));
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_TRUE(report->files.empty());
  EXPECT_EQ(report->pages, 0u);
  EXPECT_THAT(folder_entries(report->folder), ElementsAre("Production log.csv", "Redaction log.csv"));
  EXPECT_EQ(test::read_bytes(report->redaction_log), "Bates Number,Source File,Source Page,Reason\n");
}

TEST_F(Production, SecondProductionInTheSameMinuteGetsACounter) {
  auto one = run(job({}));
  auto two = run(job({}));
  ASSERT_TRUE(one.ok() && two.ok());
  // Folder names are made to the minute, so runs in different minutes need no counter and the test
  // is skipped.
  if (one->created != two->created) GTEST_SKIP() << "the minute changed between the runs";
  EXPECT_EQ(two->folder, one->folder + " (2)");
}

TEST_F(Production, RedactionsBeyondTheLastPageCountButDrawNothing) {
  fs::path a = source("a.pdf", test::text_document(2, "EPSILON"));
  // The redaction is for page 8 of a two-page file.
  auto report = run(job({doc_at(a, {Redaction{7, {Rect{0, 0, 1, 1}}, "Gone"}})}));
  ASSERT_TRUE(report.ok()) << report.error();
  // It counts in the file's total, yet there is no page to draw it on, so the redaction log has no
  // row for it.
  EXPECT_EQ(report->files[0].redactions, 1u);
  EXPECT_EQ(test::read_bytes(report->redaction_log), "Bates Number,Source File,Source Page,Reason\n");
  std::vector<std::string> texts = test::engine_page_texts(report->files[0].output);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_THAT(texts[0], HasSubstr("EPSILON page 1"));
  EXPECT_THAT(texts[1], HasSubstr("EPSILON page 2"));
}

TEST_F(Production, DocumentWithoutPagesTakesNoNumber) {
  fs::path empty = source("empty.pdf", test::FixtureDocument{});
  fs::path a = source("a.pdf", test::text_document(1, "ZETA"));
  auto report = run(job({doc_at(empty), doc_at(a)}));
  ASSERT_TRUE(report.ok()) << report.error();
  // A file without pages is still written, with the number the next page will take as both first
  // and last, and it takes no number itself.
  EXPECT_EQ(report->files[0].first, "ABC000001");
  EXPECT_EQ(report->files[0].last, "ABC000001");
  EXPECT_EQ(report->files[0].pages, 0u);
  EXPECT_EQ(fs::path(report->files[0].output).filename(), "ABC000001.pdf");
  EXPECT_EQ(report->files[1].first, "ABC000001");
  // The second document's name is taken by the first: it gets a counter.
  EXPECT_EQ(fs::path(report->files[1].output).filename(), "ABC000001 (2).pdf");
}

TEST_F(Production, NothingOfTheSourceDocumentLevelDataIsCarried) {
  test::FixtureDocument doc = test::text_document(2, "ETA");
  // Page 1 holds the annotations and is redacted, while page 2 holds the form field and is copied,
  // so the widget is checked on a copied page.
  doc.document_data = true;
  doc.pages[0].annotations = true;
  doc.pages[1].form_field = true;
  fs::path a = source("a.pdf", doc);
  // The fixture really holds what is checked for.
  std::string source_dump =
      test::run_output("qpdf --qdf --object-streams=disable " + test::shell_quote(a.string()) + " -");
  for (const char* secret :
       {"INFOSECRET", "XMPSECRET", "OUTLINESECRET", "ATTACHSECRET", "JSSECRET", "NOTESECRET", "FIELDSECRET"}) {
    ASSERT_THAT(source_dump, HasSubstr(secret));
  }
  auto report = run(job({doc_at(a, {Redaction{0, {Rect{0.1f, 0.1f, 0.1f, 0.1f}}, ""}})}));
  ASSERT_TRUE(report.ok()) << report.error();
  const std::string out = report->files[0].output;
  std::string dump = test::run_output("qpdf --qdf --object-streams=disable " + test::shell_quote(out) + " -");
  for (const char* secret : {"INFOSECRET", "XMPSECRET", "OUTLINESECRET", "ATTACHSECRET", "JSSECRET", "NOTESECRET",
                             "FIELDSECRET", "ANNOTSECRET"}) {
    EXPECT_THAT(dump, Not(HasSubstr(secret))) << secret;
  }
  json::Value info = test::qpdf_json(out);
  // In qpdf's JSON version 2, the second element of the qpdf array holds the trailer and every
  // object, keyed as obj: followed by the reference.
  const json::Value& objects = info["qpdf"][1];
  const json::Value& trailer = objects["trailer"]["value"];
  std::string root_ref = trailer["/Root"].get<std::string>();
  const json::Value& root = objects["obj:" + root_ref]["value"];
  for (const char* key : {"/Metadata", "/Outlines", "/Names", "/OpenAction", "/AcroForm", "/AA"}) {
    EXPECT_FALSE(root.contains(key)) << key;
  }
  // An information dictionary may remain, but it must not hold the source's title, author or
  // subject.
  if (trailer.contains("/Info")) {
    const json::Value& dict = objects["obj:" + trailer["/Info"].get<std::string>()]["value"];
    for (const char* key : {"/Title", "/Author", "/Subject"}) EXPECT_FALSE(dict.contains(key)) << key;
  }
  // No annotation is left on either page.
  EXPECT_EQ(test::engine_annotation_counts(out), (std::vector<int>{0, 0}));
}

// The file's own bytes, not a rewrite of it: a rewrite drops objects nothing refers to, and
// the engine writes every object it ever imported.
TEST_F(Production, CopiedPagesCarryNoAnnotationsOrPageDataEvenUnreachable) {
  test::FixtureDocument doc = test::text_document(2, "IOTA");
  doc.pages[1].annotations = true;
  doc.pages[1].form_field = true;
  doc.pages[1].page_data = true;
  fs::path a = source("a.pdf", doc);
  const std::vector<const char*> secrets = {"NOTESECRET", "ANNOTSECRET", "FIELDSECRET", "PAGEXMPSECRET",
                                            "PAGEJSSECRET"};
  const std::string source_bytes = test::read_bytes(a);
  for (const char* secret : secrets) ASSERT_THAT(source_bytes, HasSubstr(secret));

  // Only the first page is redacted: the second is copied.
  auto report = run(job({doc_at(a, {Redaction{0, {Rect{0.1f, 0.1f, 0.1f, 0.1f}}, ""}})}));
  ASSERT_TRUE(report.ok()) << report.error();
  const std::string out = report->files[0].output;
  const std::string bytes = test::read_bytes(out);
  for (const char* secret : secrets) EXPECT_THAT(bytes, Not(HasSubstr(secret))) << secret;

  // What the copied page shows stays: its text, and the annotations' appearances drawn into it.
  const std::vector<std::string> texts = test::engine_page_texts(out);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_THAT(texts[1], HasSubstr("IOTA page 2"));
  EXPECT_EQ(test::engine_annotation_counts(out), (std::vector<int>{0, 0}));
}

TEST_F(Production, DrawingAheadGivesTheSameBytesAsOnePageAtATime) {
  test::FixtureDocument doc = test::text_document(7, "THETA");
  doc.pages[2].annotations = true;
  fs::path a = source("a.pdf", doc);
  std::vector<Redaction> redactions;
  for (std::uint16_t p : {0, 1, 3, 4, 6}) redactions.push_back({p, {Rect{0.1f, 0.1f, 0.3f, 0.05f}}, "Reason"});
  Job j = job({doc_at(a, redactions)});
  j.bates.legend = "CONFIDENTIAL";
  j.dpi = 150;
  // ProduceOptions{0} draws one page at a time and ProduceOptions{3} draws ahead. The bytes must
  // match apart from the creation time.
  auto sequential = run(j, ProduceOptions{0});
  auto ahead = run(j, ProduceOptions{3});
  ASSERT_TRUE(sequential.ok() && ahead.ok());
  // The engine stamps each file with its creation second, and the identifier follows from it.
  auto timeless = [](std::string bytes) {
    // Every PDF date string, D: followed by 14 digits, is blanked, and so is the two-part /ID
    // array, which follows from the creation time.
    bytes = std::regex_replace(bytes, std::regex("\\(D:[0-9]{14}\\)"), "(D:00000000000000)");
    return std::regex_replace(bytes, std::regex("/ID ?\\[<[0-9A-Fa-f]+> ?<[0-9A-Fa-f]+>\\]"), "/ID[]");
  };
  const std::string one = timeless(test::read_bytes(sequential->files[0].output));
  const std::string two = timeless(test::read_bytes(ahead->files[0].output));
  // Guards against passing on two outputs that are both empty or trivially small.
  EXPECT_GT(one.size(), 10000u);
  EXPECT_TRUE(one == two) << "the outputs differ in more than their creation time";
}

TEST_F(Production, RunsStartedTogetherNeverShareAFolder) {
  fs::path a = source("a.pdf", test::text_document(2, "ONE"));
  const Job j = job({doc_at(a)});
  constexpr int kRuns = 6;
  std::vector<Result<Report>> reports(kRuns, fail("not run"));
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    // All six runs share the same job and out_dir and pass an empty progress callback, so only the
    // folder choice keeps them apart.
    threads.emplace_back([&, i] { reports[i] = produce_body(j, {}, {}); });
  }
  for (std::thread& t : threads) t.join();

  std::set<std::string> folders;
  for (const Result<Report>& r : reports) {
    ASSERT_TRUE(r.ok()) << r.error();
    folders.insert(r->folder);
    ASSERT_EQ(r->files.size(), 1u);
    // Each logged digest is still that of the file on disk: no run wrote over another's.
    EXPECT_EQ(r->files[0].sha256, hex_digest(sha256_digest(test::read_bytes(r->files[0].output))));
  }
  // Six distinct folders, one per run, and nothing else in out.
  EXPECT_EQ(folders.size(), static_cast<std::size_t>(kRuns));
  EXPECT_EQ(folder_entries((dir_ / "out").string()).size(), static_cast<std::size_t>(kRuns));
}

}  // namespace
}  // namespace qm::produce

/*
 * Checks the sample document generator end to end. Each fixture test points TMPDIR at a fresh
 * temporary folder, so sample_pdf_body writes its file there. The file is then read back through
 * the engine and through the command-line tools pdftotext, pdftohtml and pdffonts to check page
 * sizes, slot texts, baselines, bold lines and font embedding. The last test points TMPDIR at a
 * folder that does not exist and pins the exact error text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pdf/engine_document.h"
#include "pdf/page_text_extraction.h"
#include "pdf/sample_document.h"
#include "pdf_fixtures.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

// Runs a shell command and returns its standard output; a nonzero exit status is recorded as a
// non-fatal failure, and if the pipe cannot be opened the result is simply empty.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// Folds each run of ASCII spaces into one, so "a   b" becomes "a b"; other white space is left as
// it is.
std::string collapse_spaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

class SampleDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bind_engine();
    auto made = pdf::sample_pdf_body();
    ASSERT_TRUE(made.ok()) << made.error();
    path = *made;
  }

  // Declaration order matters: tmp is built before tmpdir points TMPDIR at it, and on teardown
  // TMPDIR is restored before the folder goes. SetUp runs after both, so sample_pdf_body sees the
  // redirected folder.
  TempDir tmp;
  ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
  std::string path;
};

TEST_F(SampleDocumentTest, TwoPagesOfTheirSizesWrittenOverInPlace) {
  EXPECT_EQ(path, (tmp.path() / "Quillmark sample.pdf").string());
  // A second call gives the same path while the folder still holds one entry, so the file is
  // written over rather than beside the first.
  auto again = pdf::sample_pdf_body();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, path);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), std::filesystem::directory_iterator()), 1);

  auto doc = pdf::open_document(path);
  ASSERT_TRUE(doc.ok()) << doc.error();
  ASSERT_EQ(doc->page_count(), 2);
  // Page one is portrait and page two landscape, in points.
  const std::pair<float, float> sizes[] = {{612, 792}, {792, 612}};
  for (int i = 0; i < 2; ++i) {
    auto page = pdf::load_page(*doc, i);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->width(), sizes[i].first);
    EXPECT_EQ(page->height(), sizes[i].second);
    // Every slot's text is on its page, read back through the engine.
    // The engine reads runs of spaces back as fewer spaces.
    auto text = pdf::page_text_and_boxes(*page);
    ASSERT_TRUE(text.ok());
    // Both sides are collapsed, so slots holding runs of spaces, such as the contact line, still
    // match.
    const std::string read = collapse_spaces(text->text);
    for (const std::string& slot : pdf::sample_pages()[i].slots) {
      EXPECT_NE(read.find(collapse_spaces(slot)), std::string::npos) << slot;
    }
  }
}

TEST_F(SampleDocumentTest, SlotsStandOnTheirBaselines) {
  // Helvetica's descent is 0.207 em: a word box at 12 pt ends 2.484 pt below its baseline.
  const std::string bbox = command_output("pdftotext -bbox '" + path + "' -");
  // pdftotext reports yMax as the bottom of a word box, measured down from the top of the page.
  const std::regex page_re(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex word_re(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">)re");
  std::vector<std::set<long>> starts;  // per page: baselines (hundredths of a point) of words at x = 72
  std::istringstream lines(bbox);
  std::string line;
  std::smatch m;
  double height = 0;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, page_re)) {
      height = std::stod(m[2]);
      starts.emplace_back();
    } else if (std::regex_search(line, m, word_re) && std::stod(m[1]) == 72.0) {
      // The baseline from the top is yMax less the descent; subtracting that from the page height
      // gives PDF's bottom-up y. Example: height 792 and yMax 184.484 give 792 - 182 = 610, stored
      // as 61000.
      const double baseline = height - (std::stod(m[2]) - 2.484);
      // Whole hundredths keep float noise from making two entries for one baseline.
      starts.back().insert(std::lround(baseline * 100));
    }
  }
  ASSERT_EQ(starts.size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    const pdf::SamplePage& layout = pdf::sample_pages()[p];
    std::set<long> expected;
    for (std::size_t i = 0; i < layout.slots.size(); ++i) {
      // An empty slot draws nothing and so has no baseline.
      if (!layout.slots[i].empty())
        expected.insert(std::lround(pdf::sample_baseline(layout.height, static_cast<int>(i)) * 100));
    }
    EXPECT_EQ(starts[p], expected) << "page " << p;
  }
  EXPECT_TRUE(starts[0].count(61000)) << "slot 5 of page 1 stands at 610";
  EXPECT_TRUE(starts[1].count(54000));
}

TEST_F(SampleDocumentTest, OnlyTheFirstSlotOfEachPageIsBold) {
  // -xml writes each text line as a <text> element and -i skips images; a bold line has its
  // content wrapped in <b>.
  const std::string xml = command_output("pdftohtml -xml -i -stdout '" + path + "'");
  const std::regex text_re(R"re(<text [^>]*>(<b>)?(.*?)(</b>)?</text>)re");
  std::vector<std::string> bold;
  int lines = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), text_re); it != std::sregex_iterator(); ++it) {
    ++lines;
    if ((*it)[1].matched) bold.push_back((*it)[2]);
  }
  // There are 14 lines over both pages, and the bold list must be exactly the first slot of page
  // one, then that of page two.
  EXPECT_EQ(lines, 14);
  EXPECT_EQ(bold, (std::vector<std::string>{pdf::sample_pages()[0].slots[0], pdf::sample_pages()[1].slots[0]}));
  const std::string fonts = command_output("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("Helvetica-Bold"), std::string::npos);
  // Any " yes " in pdffonts' table is taken as an embedded font.
  EXPECT_EQ(fonts.find(" yes "), std::string::npos) << "standard fonts are not embedded\n" << fonts;
}

TEST_F(SampleDocumentTest, ContactLineHoldsAMatchingEmailAddress) {
  const std::string& contact = pdf::sample_pages()[0].slots[7];
  std::smatch m;
  // regex_search takes the first address-shaped token, and the line must start with it after
  // "Email: ", followed by four spaces and the phone number.
  ASSERT_TRUE(
      std::regex_search(contact, m, std::regex(R"(\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b)", std::regex::icase)));
  EXPECT_TRUE(contact.starts_with("Email: " + m.str() + "    Phone: (555) 201-4477")) << contact;
}

TEST(SampleDocument, MissingTemporaryFolderIsAnIoError) {
  bind_engine();
  TempDir tmp;
  // The subfolder is never made, so the output file cannot be created.
  ScopedEnv tmpdir("TMPDIR", (tmp.path() / "gone").string());
  auto made = pdf::sample_pdf_body();
  ASSERT_FALSE(made.ok());
  // The expected text is the exact debug rendering of the error, so any change in how the error is
  // formatted fails this test.
  EXPECT_EQ(made.error(),
            "IoError(\n    Os {\n        code: 2,\n        kind: NotFound,\n        message: \"No such file or "
            "directory\",\n    },\n)");
}

}  // namespace
}  // namespace qm::test

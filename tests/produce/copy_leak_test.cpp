// Two-page documents whose first page is copied while the second, redacted over a secret,
// is burned: nothing of the secret, nor any object-level data, may reach the produced file
// through the copied page, and the copied page keeps what it shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "produce/production.h"
#include "produce_fixtures.h"
#include "support/raw_pdf.h"
#include "support/test_support.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using test::assemble_pdf;
// Takes the dictionary entries without the << >> delimiters, as every call below passes them, and
// keeps the case tables short.
std::string stream(const std::string& dict, const std::string& data) { return test::pdf_stream(dict, data); }

// Each case places this at the object number its /F1 entry names (9, 7 or 8), so where kFont sits
// in an objects list matters.
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// Page 1's marker: the test checks whether this word is still extractable from the copied page.
const std::string kVisible = "BT /F1 24 Tf 72 700 Td (VISIBLE) Tj ET";
// Builds the same text operator for any word and position; shows("OTHER", 72, 400) gives "BT /F1
// 24 Tf 72 400 Td (OTHER) Tj ET".
std::string shows(const std::string& word, int x, int y) {
  return "BT /F1 24 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + word + ") Tj ET";
}

// One input document and what its production must and must not contain.
struct LeakCase {
  std::string name;
  // Must appear nowhere in the output, in any encoding; left empty, all secret searches for the
  // case are skipped (SharedScan, UnreadableContent).
  std::string secret;
  // Object bodies in order; the references show the first entry becomes object 1 (the catalog,
  // whose /Pages 2 0 R names the second entry), and so on.
  std::vector<std::string> objects;
  // When false, "VISIBLE" must be absent from page 1's extracted text.
  bool copied_stays_text;  // page 1 is still a page of text, not a picture
  // Dictionary keys that must not occur as quoted strings anywhere in qpdf's JSON of the output.
  std::vector<std::string> forbidden_keys;
};

// Page 1 at object 3, page 2 at object 4 in every case; page 2 is the redacted one.
std::vector<LeakCase> leak_cases() {
  // Each case is one document; the comment letters group cases by the way the secret could travel
  // to page 1.
  std::vector<LeakCase> cases;
  // In the first four cases this form is object 10 and its /Resources 6 0 R is the font-only
  // dictionary, so the secret lives in the form's content, reachable from page 1 only through a
  // shared or inherited resources dictionary.
  const std::string secret_form =
      stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources 6 0 R", shows("SECRETFORM", 72, 400));
  // A: the pages share one resources dictionary holding a form only page 2 draws.
  cases.push_back(
      {"SharedResources",
       "SECRETFORM",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 8 0 R >>",
        "<< /Font << /F1 9 0 R >> /XObject << /Xs 10 0 R >> /Properties << /MC0 << /ActualText (SECRETFORM) >> >> >>",
        "<< /Font << /F1 9 0 R >> >>", stream("", kVisible), stream("", "/Xs Do"), kFont, secret_form},
       true,
       {}});
  // A: resources inherited from the page tree.
  cases.push_back(
      {"InheritedResources",
       "SECRETFORM",
       {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 5 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>", "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
        "<< /Font << /F1 9 0 R >> /XObject << /Xs 10 0 R >> >>", "<< /Font << /F1 9 0 R >> >>", stream("", kVisible),
        stream("", "/Xs Do"), kFont, secret_form},
       true,
       {}});
  // A: a letterhead form drawn whole on both pages, with the document-wide dictionary as its
  // own resources, and a tiling pattern with the same resources. The page stays text.
  cases.push_back(
      {"LetterheadAndPattern",
       "SECRETFORM",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 9 0 R >> "
        "/XObject << /Lh 11 0 R >> /Pattern << /P1 12 0 R >> >> /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 8 0 R >>",
        "<< /Font << /F1 9 0 R >> /XObject << /Xs 10 0 R /Lh 11 0 R >> >>", "<< /Font << /F1 9 0 R >> >>",
        stream("", kVisible + " /Pattern cs /P1 scn 72 100 200 50 re f /Lh Do"), stream("", "/Lh Do /Xs Do"), kFont,
        secret_form,
        stream("/Type /XObject /Subtype /Form /BBox [0 740 612 792] /Resources 5 0 R", shows("LETTERHEAD", 72, 750)),
        stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
               "/YStep 10 /Resources 5 0 R",
               "0 0 1 rg 0 0 5 5 re f")},
       true,
       {}});
  // A: a printable annotation whose appearance draws with the shared dictionary.
  cases.push_back(
      {"AnnotationAppearance",
       "SECRETFORM",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 9 0 R >> >> "
        "/Contents 7 0 R /Annots [11 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 8 0 R >>",
        "<< /Font << /F1 9 0 R >> /XObject << /Xs 10 0 R >> >>", "<< /Font << /F1 9 0 R >> >>", stream("", kVisible),
        stream("", "/Xs Do"), kFont, secret_form,
        "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /F 4 /AP << /N 12 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 5 0 R", "1 0 0 rg 0 0 100 100 re f")},
       true,
       {}});
  // B: one content stream shown by both pages through different crop boxes.
  cases.push_back({"SplitSpread",
                   "SECRETSPREAD",
                   {"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 1224 792] /Resources 5 0 R >>",
                    "<< /Type /Page /Parent 2 0 R /CropBox [0 0 612 792] /Contents 6 0 R >>",
                    "<< /Type /Page /Parent 2 0 R /CropBox [612 0 1224 792] /Contents 6 0 R >>",
                    "<< /Font << /F1 7 0 R >> >>", stream("", kVisible + " " + shows("SECRETSPREAD", 700, 400)), kFont},
                   false,
                   {}});
  // B: one tall form, its lower half on page 1 and its upper half on page 2.
  cases.push_back(
      {"TallForm",
       "SECRETTALL",
       {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] /Resources 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>", "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
        "<< /Font << /F1 9 0 R >> /XObject << /T 8 0 R >> >>", stream("", "/T Do"),
        stream("", "1 0 0 1 0 -792 cm /T Do"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 1584] /Resources << /Font << /F1 9 0 R >> >>",
               kVisible + " " + shows("SECRETTALL", 72, 1500)),
        kFont},
       false,
       {}});
  // B: one scanned image drawn across both halves.
  cases.push_back({"SharedScan",
                   "",
                   {"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] /Resources 5 0 R >>",
                    "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                    "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>", "<< /XObject << /Scan 8 0 R >> >>",
                    stream("", "q 1224 0 0 792 0 0 cm /Scan Do Q"), stream("", "q 1224 0 0 792 -612 0 cm /Scan Do Q"),
                    stream("/Type /XObject /Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8 /QMScanMark true",
                           "\x10\x80\xF0")},
                   false,
                   {"/QMScanMark"}});
  // C: object-level data hanging on drawn objects, and a private key back to the catalog.
  cases.push_back(
      {"ObjectData",
       "SECRETDATA",
       {"<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /JavaScript /JS (SECRETDATA) >> "
        "/Outlines << /Title (SECRETDATA) >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> /XObject << /Fc 8 0 R /Im 9 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> >> /Contents 6 0 R >>",
        stream("", kVisible + " /Fc Do q 50 0 0 50 300 300 cm /Im Do Q"), stream("", shows("OTHER", 72, 400)), kFont,
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
               "/PieceInfo << /App << /Private (SECRETDATA) >> >> /PTEX.FileName (SECRETDATA.pdf) "
               "/PTEX.InfoDict << /Title (SECRETDATA) >> /QMBack 1 0 R /Metadata 10 0 R",
               shows("FORMTEXT", 72, 600)),
        stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8 /Metadata 10 0 R /AF [11 0 R]",
               "\x80"),
        stream("/Type /Metadata /Subtype /XML", "<x:xmpmeta>SECRETDATA</x:xmpmeta>"),
        "<< /Type /Filespec /F (SECRETDATA.txt) /EF << /F 12 0 R >> >>",
        stream("/Type /EmbeddedFile", "SECRETDATA attached")},
       true,
       {"/PieceInfo", "/PTEX.FileName", "/PTEX.InfoDict", "/QMBack", "/Metadata", "/AF", "/EmbeddedFile", "/OpenAction",
        "/Outlines", "/JavaScript"}});
  // D: content of a layer that is off in the default view.
  cases.push_back(
      {"HiddenLayer",
       "SECRETLAYER",
       {"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [8 0 R] /D << /OFF [8 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> /Properties << /L 8 0 R >> "
        "/XObject << /H 9 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> >> /Contents 6 0 R >>",
        stream("", kVisible + " /OC /L BDC " + shows("SECRETLAYER", 72, 400) + " EMC /H Do"),
        stream("", shows("OTHER", 72, 400)), kFont, "<< /Type /OCG /Name (Layer) >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /OC 8 0 R /Resources << /Font << /F1 7 0 R "
               ">> >>",
               shows("SECRETLAYER", 72, 300))},
       false,
       {}});
  // Content the copy cannot read is not carried at all: the page becomes a picture.
  cases.push_back(
      {"UnreadableContent",
       "",
       {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] /Resources 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] >>", "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>",
        "<< /Font << /F1 8 0 R >> >>", stream("", kVisible), stream("/Filter /FlateDecode", "not deflated at all"),
        kFont, stream("", shows("OTHER", 72, 400))},
       false,
       {}});
  // Cases run in this order; names double as file names, so each must be unique.
  return cases;
}

// Each test gets a fresh temporary folder and a bound PDF engine.
class CopyLeaks : public ::testing::Test {
 protected:
  // Binds the engine before any production or text extraction in the test runs.
  void SetUp() override { test::bind_pdf_engine(); }

  // Produces the document with page 2 redacted; gives the produced file.
  fs::path produce(const std::string& name, const std::string& pdf, bool redact_second = true) {
    // Named after the case so every case in one test has its own source and its own output folder
    // inside dir_.
    const fs::path source = dir_ / (name + ".pdf");
    // Binary mode keeps stream bytes and line ends exactly as assembled.
    std::ofstream(source, std::ios::binary) << pdf;
    Job job;
    JobDoc doc;
    doc.path = source.string();
    // Index 1 is the second page, so the first page is the one copied; without the redaction,
    // nothing is burned.
    if (redact_second) doc.redactions = {Redaction{1, {Rect{0.1f, 0.1f, 0.8f, 0.8f}}, "Privileged"}};
    job.docs = {doc};
    job.bates = Bates{true, "ABC", 1, 6, "", "br", 10, 18, ""};
    job.out_dir = (dir_ / ("out-" + name)).string();
    job.dpi = 100;
    // A failed report is recorded and then turned into an empty path.
    auto report = produce_body(job, {});
    EXPECT_TRUE(report.ok()) << report.error();
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; callers stop on the empty path instead.
    if (!report.ok()) return {};
    // The first produced file's path; each job here has exactly one document.
    return report->files.at(0).output;
  }

  // Lives as long as the fixture, so every case of one test writes into the same folder.
  test::TempDir dir_;
};

// Two hex digits per byte, so the secret is also searched for as a PDF hex string; "A" gives "41"
// whichever case upper picks, but letters a–f differ.
std::string hex_of(const std::string& text, bool upper) {
  std::string out;
  // Room for two digits and the terminating NUL.
  char buf[4];
  // Reading bytes as unsigned char keeps values above 0x7F in 0–255, so each still prints as two
  // digits.
  for (unsigned char c : text) {
    std::snprintf(buf, sizeof buf, upper ? "%02X" : "%02x", c);
    out += buf;
  }
  return out;
}

// Widens each character to two bytes with a zero high byte, matching UTF-16 only for ASCII input,
// as every secret here is; "AB" big-endian gives "\0A\0B", little-endian "A\0B\0".
std::string utf16(const std::string& text, bool big_endian) {
  std::string out;
  for (char c : text) {
    if (big_endian) out += '\0';
    out += c;
    if (!big_endian) out += '\0';
  }
  return out;
}

// One test over all cases so every leak path is checked against the same produce-and-inspect
// steps.
TEST_F(CopyLeaks, NothingButWhatTheCopiedPageShowsReachesTheProduction) {
  for (const LeakCase& c : leak_cases()) {
    // Labels every failure below with the case it came from.
    SCOPED_TRACE(c.name);
    const fs::path out = produce(c.name, assemble_pdf(c.objects));
    ASSERT_FALSE(out.empty());

    // Extracted text per output page; both pages must survive production.
    const std::vector<std::string> texts = test::engine_page_texts(out);
    ASSERT_EQ(texts.size(), 2u);
    if (c.copied_stays_text) {
      EXPECT_THAT(texts[0], HasSubstr("VISIBLE"));
      // The letterhead form draws with the same resources dictionary that holds the secret form,
      // yet it must still show on page 1.
      if (c.name == "LetterheadAndPattern") {
        EXPECT_THAT(texts[0], HasSubstr("LETTERHEAD"));
      }
    } else {
      // A copied page turned into a picture carries no extractable text, so its marker must be
      // gone.
      EXPECT_THAT(texts[0], Not(HasSubstr("VISIBLE")));
    }
    if (!c.secret.empty()) {
      // Checks both pages, the burned page 2 included.
      for (const std::string& text : texts) EXPECT_THAT(text, Not(HasSubstr(c.secret)));
      // A second, independent extractor; "-" sends its text to standard output.
      EXPECT_THAT(test::run_output("pdftotext " + test::shell_quote(out.string()) + " -"), Not(HasSubstr(c.secret)));
      // QDF mode with object streams disabled leaves every object and stream uncompressed in the
      // dump, so a byte search sees all of them.
      const std::string dump =
          test::run_output("qpdf --qdf --object-streams=disable " + test::shell_quote(out.string()) + " -");
      // The secret as raw bytes, as hex in both letter cases and as UTF-16 in both byte orders,
      // the forms a PDF string can take.
      for (const std::string& form :
           {c.secret, hex_of(c.secret, true), hex_of(c.secret, false), utf16(c.secret, true), utf16(c.secret, false)}) {
        EXPECT_THAT(dump, Not(HasSubstr(form)));
      }
    }
    // Every dictionary key appears in this JSON as a quoted name, such as "/Metadata".
    const std::string json = test::run_output("qpdf --json " + test::shell_quote(out.string()));
    // The quotes make the search match the whole key and not a longer name that begins with it.
    for (const std::string& key : c.forbidden_keys) EXPECT_THAT(json, Not(HasSubstr("\"" + key + "\""))) << key;
    if (c.name == "SharedScan") {
      // The source scan is 3 pixels wide; a /Width of 3 in the output would mean that image
      // object, also drawn on page 2, was carried over.
      EXPECT_THAT(json, Not(HasSubstr("\"/Width\": 3,")));
    }
  }
}

// E: a page that inherits its resources and has a printable annotation keeps its text.
TEST_F(CopyLeaks, InheritedResourcesSurviveFlattening) {
  // One page whose font and body form come only from the page tree, plus an annotation whose
  // appearance has no resources of its own.
  const std::string pdf = assemble_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
       "/XObject << /Body 8 0 R >> >> >>",
       "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [6 0 R] >>",
       stream("", "/Body Do " + shows("PLAIN", 72, 600)), kFont,
       "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /F 4 /AP << /N 7 0 R >> >>",
       stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f"),
       stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>", kVisible)});
  // No redaction, so the page is produced as it stands with its annotation.
  const fs::path out = produce("inherited", pdf, false);
  ASSERT_FALSE(out.empty());
  const std::vector<std::string> texts = test::engine_page_texts(out);
  ASSERT_EQ(texts.size(), 1u);
  // Drawn by the /Body form, reachable only through the inherited resources.
  EXPECT_THAT(texts[0], HasSubstr("VISIBLE"));
  // Drawn by the page's own content after the form.
  EXPECT_THAT(texts[0], HasSubstr("PLAIN"));
}

// Pages drawing the same fonts and letterhead are copied with them written once.
TEST_F(CopyLeaks, SharedObjectsAreWrittenOnce) {
  // Three pages all inherit one Courier font and one letterhead form from the page tree.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] "
                                      "/Resources << /Font << /F1 9 0 R >> /XObject << /Lh 10 0 R >> >> >>",
                                      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                                      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
                                      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
                                      stream("", "/Lh Do " + shows("ONE", 72, 400)),
                                      stream("", "/Lh Do " + shows("TWO", 72, 400)),
                                      stream("", "/Lh Do " + shows("THREE", 72, 400)),
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
                                      stream("/Type /XObject /Subtype /Form /BBox [0 700 612 792] "
                                             "/Resources << /Font << /F1 9 0 R >> >>",
                                             shows("LETTERHEAD", 72, 750))};
  const fs::path out = produce("shared", assemble_pdf(objects), false);
  ASSERT_FALSE(out.empty());
  const std::string dump =
      test::run_output("qpdf --qdf --object-streams=disable " + test::shell_quote(out.string()) + " -");
  // Counts every occurrence of needle in the dump; stepping one past each match also counts
  // overlapping ones.
  auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = dump.find(needle); at != std::string::npos; at = dump.find(needle, at + 1)) ++n;
    return n;
  };
  // Courier is used by no other object here, so one match means one font object for all three
  // pages.
  EXPECT_EQ(count("/BaseFont /Courier"), 1u);
  // The form's content holds this string once, so a count of 1 means the form was written once and
  // not per page.
  EXPECT_EQ(count("(LETTERHEAD)"), 1u);
  const std::vector<std::string> texts = test::engine_page_texts(out);
  ASSERT_EQ(texts.size(), 3u);
  // The last page still draws the shared letterhead along with its own text.
  EXPECT_THAT(texts[2], HasSubstr("LETTERHEAD"));
  EXPECT_THAT(texts[2], HasSubstr("THREE"));
}

}  // namespace
}  // namespace qm::produce

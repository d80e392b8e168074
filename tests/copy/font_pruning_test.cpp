// What pages show of each font, followed as the copier carries content, and the clean copy's
// fonts cut down to it: a glyph or a character that only a redacted page shows must not be
// reachable from the copy, and what the copied page shows must stay.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <filesystem>
#include <fstream>

#include "copy/copy_plan.h"
#include "copy/shown_codes.h"
#include "produce/produce_fixtures.h"
#include "support/raw_pdf.h"
#include "support/test_support.h"

namespace qm::copy {
namespace {

using test::assemble_pdf;
using ::testing::HasSubstr;
using ::testing::Not;
std::string stream(const std::string& dict, const std::string& data) { return test::pdf_stream(dict, data); }

const std::string kShowK = "BT /F2 1 Tf (K) Tj ET";

// One page whose resources (4) hold F1 (6), F2 (7), a form inheriting them (8), a tiling
// pattern (9), a soft mask group (10), a Type 3 font (11) whose glyph k (12) shows K with
// F2 and whose glyph u (13) shows U with F2, a form showing K in the caller's font (14),
// a form that cannot be decoded (15) and a Type 3 font whose glyph draws with itself (16).
std::vector<std::string> one_page(const std::string& content) {
  const std::string own_f2 = "/Resources << /Font << /F2 7 0 R >> >>";
  return {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R >>",
      "<< /Font << /F1 6 0 R /F2 7 0 R /T3 11 0 R /Self 16 0 R >> /XObject << /Fm 8 0 R /Fi 14 0 R /Bad 15 0 R >> "
      "/Pattern << /P 9 0 R >> /ExtGState << /G2 << /Font [7 0 R 12] >> /M << /SMask << /S /Luminosity "
      "/G 10 0 R >> >> >> >>",
      stream("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", kShowK),
      stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 " + own_f2,
             kShowK),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> " + own_f2, kShowK),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /k 12 0 R /u 13 0 R >> /Encoding << /Type /Encoding /Differences [107 /k /u] >> "
      "/FirstChar 107 /LastChar 108 /Widths [1000 1000] " +
          own_f2 + " >>",
      stream("", "1000 0 d0 " + kShowK),
      stream("", "1000 0 d0 BT /F2 1 Tf (U) Tj ET"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", "BT (K) Tj ET"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode", "not deflated"),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /k 17 0 R >> /Encoding << /Type /Encoding /Differences [107 /k] >> /FirstChar 107 "
      "/LastChar 107 /Widths [1000] /Resources << /Font << /Self 16 0 R /F2 7 0 R >> >> >>",
      stream("", "1000 0 d0 BT /Self 1 Tf (k) Tj /F2 1 Tf (K) Tj ET")};
}

struct ShownCase {
  std::string name;
  std::string content;
  std::set<std::uint32_t> f2;  // the codes shown with F2
  bool unreadable = false;
};

TEST(ShownCodes, FollowsTheFontCurrentAtEachTextOperatorWhereverItIsDrawn) {
  const ShownCase cases[] = {
      {"Tj", kShowK, {'K'}},
      {"TJ", "BT /F2 1 Tf [(K) -20 (L)] TJ ET", {'K', 'L'}},
      {"Quote", "BT /F2 1 Tf 12 TL (K) ' ET", {'K'}},
      {"DoubleQuote", "BT /F2 1 Tf 1 2 (K) \" ET", {'K'}},
      {"FormInheritingResources", "/Fm Do", {'K'}},
      {"FormInheritingTheFont", "BT /F2 1 Tf ET /Fi Do", {'K'}},
      {"PatternCell", "/Pattern cs /P scn", {'K'}},
      {"SoftMaskGroup", "/M gs", {'K'}},
      {"FontFromGraphicsState", "BT /G2 gs (K) Tj ET", {'K'}},
      {"ShownGlyphOnly", "BT /T3 1 Tf (k) Tj ET", {'K'}},
      {"GlyphDrawingItsOwnFont", "BT /Self 1 Tf (k) Tj ET", {'K'}},
      {"FontRestoredByQ", "BT /F2 1 Tf q /F1 1 Tf Q (K) Tj ET", {'K'}},
      {"OtherFontInsideQ", "BT /F2 1 Tf q /F1 1 Tf (X) Tj Q ET", {}},
      {"OtherFont", "BT /F1 1 Tf (K) Tj ET", {}},
      {"UndecodableForm", kShowK + " /Bad Do", {'K'}, true},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = assemble_pdf(one_page(c.content));
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("case", pdf.data(), pdf.size());
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(q).getAllPages().at(0);
    ContentScanner scanner;
    const ShownCodes shown =
        page_shown_codes(scanner, page.getObjectHandle().getKey("/Contents"), page.getAttribute("/Resources", false));
    const FontUse* f2 = shown.use_of(q.getObjectByID(7, 0));
    EXPECT_EQ(f2 ? f2->codes : std::set<std::uint32_t>{}, c.f2);
    EXPECT_EQ(shown.unreadable, c.unreadable);
    // Glyph u is never shown: it is never drawn.
    EXPECT_EQ(shown.glyph_procs.count(QPDFObjGen(13, 0)), 0u);
  }
}

// Two pages sharing a Type 3 font (10) whose glyph a (11) is a bitmap and whose glyph s (12)
// draws a form (13) showing SECRETGLYPH, and a font F2 (14) whose /ToUnicode (15) maps A to
// KEPT and Z to SECRETMAP. Page 1 shows a and A, page 2 (redacted) shows `page2`.
std::string shared_fonts(const std::string& page1, const std::string& page2) {
  auto utf16 = [](const std::string& s) {
    std::string hex;
    char buf[8];
    for (char c : s) {
      std::snprintf(buf, sizeof buf, "00%02X", static_cast<unsigned char>(c));
      hex += buf;
    }
    return "<" + hex + ">";
  };
  return assemble_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
       "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>",
       "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >>",
       "<< /Font << /F1 8 0 R /T3 10 0 R /F2 14 0 R >> >>", stream("", page1), stream("", page2),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "<< >>",
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
       "/CharProcs << /a 11 0 R /s 12 0 R >> /Encoding << /Type /Encoding /Differences [97 /a 115 /s] >> "
       "/FirstChar 97 /LastChar 115 /Widths [1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 "
       "1000 1000 1000 1000 1000 1000] /Resources << /XObject << /Fx 13 0 R >> >> >>",
       stream("", "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /IM true /W 8 /H 2 /BPC 1 ID \xF0\x0F EI Q"),
       stream("", "1000 0 d0 /Fx Do"),
       stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Resources << /Font << /F1 8 0 R >> >>",
              "BT /F1 200 Tf 0 0 Td (SECRETGLYPH) Tj ET"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /ToUnicode 15 0 R >>",
       stream("",
              "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
              "endcodespacerange 2 beginbfchar <41> " +
                  utf16("KEPT") + " <5A> " + utf16("SECRETMAP") +
                  " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end")});
}

class CleanCopyFonts : public ::testing::Test {
 protected:
  // The plan with page 2 redacted whole, and qpdf's uncompressed dump of its clean copy.
  CopyPlan plan(const std::string& pdf, std::string& dump) {
    CopyPlan p = plan_from_saved(pdf, whole_page_redactions({false, true}));
    dump.clear();
    if (p.clean_pdf.empty()) return p;
    const std::filesystem::path clean = dir_ / "clean.pdf";
    std::ofstream(clean, std::ios::binary) << p.clean_pdf;
    const std::string quoted = test::shell_quote(clean.string());
    EXPECT_EQ(std::system(("qpdf --check " + quoted + " > /dev/null").c_str()), 0);
    dump = test::run_output("qpdf --qdf --object-streams=disable " + quoted + " -");
    return p;
  }
  test::TempDir dir_;
};

TEST_F(CleanCopyFonts, GlyphsAndTextEntriesOnlyTheRedactedPageShowsAreNotReachable) {
  std::string dump;
  const CopyPlan p = plan(shared_fonts("BT /T3 24 Tf 72 100 Td (a) Tj /F2 24 Tf (A) Tj ET",
                                       "BT /T3 24 Tf 72 400 Td (sa) Tj /F2 24 Tf (ZA) Tj ET"),
                          dump);
  ASSERT_EQ(p.copied, std::vector<int>{0});
  EXPECT_THAT(dump, HasSubstr("/CharProcs"));
  EXPECT_THAT(dump, HasSubstr("/a "));
  EXPECT_THAT(dump, HasSubstr("EI"));  // the bitmap glyph
  EXPECT_THAT(dump, Not(HasSubstr("/s ")));
  EXPECT_THAT(dump, Not(HasSubstr("/Fx")));
  EXPECT_THAT(dump, Not(HasSubstr("SECRETGLYPH")));
  EXPECT_THAT(dump, HasSubstr("<41> <004B004500500054>"));
  EXPECT_THAT(dump, Not(HasSubstr("<5A>")));
}

// A composite font's map is cut by its CMap's code space where every reader cuts the strings
// alike: Identity, or an embedded CMap, with the CMaps it uses, whose ranges are known and
// unambiguous. Where the codes cannot be told, the page that shows the font is a picture
// whenever something is redacted, and keeps the whole map when nothing is.
TEST_F(CleanCopyFonts, CompositeFontMapsAreCutByTheirCodeSpaceOrThePageIsAPicture) {
  struct FontCase {
    std::string name;
    std::string encoding;            // the font's /Encoding
    std::vector<std::string> cmaps;  // objects 11 on
    std::string page1, page2;        // hex strings shown
    std::string map;                 // the /ToUnicode entries
    std::vector<std::string> kept, dropped;
  };
  const std::string two_bytes = "<0041> <0041> <005A> <005A>";
  const std::string embedded_header = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap ";
  auto cmap = [&](const std::string& dict, const std::string& body) {
    return stream(
        "/Type /CMap /CMapName /Custom /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> " +
            dict,
        embedded_header + body + " endcmap CMapName currentdict /CMap defineresource pop end end");
  };
  const std::string space_two = "1 begincodespacerange <0000> <FFFF> endcodespacerange";
  const std::string mixed_map = "<41> <0041> <8001> <0042> <5A> <005A> <8002> <0043>";
  const std::vector<std::string> cut2 = {"<0041> <0041>"}, gone2 = {"<005A>"};
  const std::vector<std::string> none = {};
  const FontCase cases[] = {
      {"IdentityH", "/Identity-H", {}, "0041", "005A0041", two_bytes, cut2, gone2},
      {"IdentityV", "/Identity-V", {}, "0041", "005A0041", two_bytes, cut2, gone2},
      {"EmbeddedTwoBytes", "11 0 R", {cmap("", space_two)}, "0041", "005A0041", two_bytes, cut2, gone2},
      // Codes of one byte and of two: 41 80 01 is two codes, not one of three bytes.
      {"EmbeddedMixedLengths",
       "11 0 R",
       {cmap("", "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange")},
       "418001",
       "5A80024180",
       mixed_map,
       {"<41> <0041>", "<8001> <0042>"},
       {"<5A>", "<8002>"}},
      {"EmbeddedUsingIdentity",
       "11 0 R",
       {cmap("/UseCMap /Identity-H", "")},
       "0041",
       "005A0041",
       two_bytes,
       cut2,
       gone2},
      {"EmbeddedUsingEmbedded",
       "11 0 R",
       {cmap("/UseCMap 12 0 R", ""), cmap("", space_two)},
       "0041",
       "005A0041",
       two_bytes,
       cut2,
       gone2},
      // Codes that cannot be told: the page is a picture.
      {"PredefinedOfAnotherName", "/UniJIS-UCS2-H", {}, "0041", "005A0041", two_bytes, none, none},
      {"EmbeddedUsingAnotherName",
       "11 0 R",
       {cmap("", "/UniJIS-UCS2-H usecmap")},
       "0041",
       "005A0041",
       two_bytes,
       none,
       none},
      {"EmbeddedUsingItself",
       "11 0 R",
       {cmap("/UseCMap 11 0 R", space_two)},
       "0041",
       "005A0041",
       two_bytes,
       none,
       none},
      {"OneCodeTheBeginningOfAnother",
       "11 0 R",
       {cmap("", "2 begincodespacerange <00> <FF> <0000> <FFFF> endcodespacerange")},
       "0041",
       "005A0041",
       two_bytes,
       none,
       none},
      {"CodesOfOneValueInTwoLengths",
       "11 0 R",
       {cmap("", "2 begincodespacerange <41> <7F> <0000> <3FFF> endcodespacerange")},
       "41",
       "005A0041",
       two_bytes,
       none,
       none},
      {"StringOutsideTheCodeSpace",
       "11 0 R",
       {cmap("", "1 begincodespacerange <0000> <7FFF> endcodespacerange")},
       "8041",
       "005A0041",
       two_bytes,
       none,
       none},
      {"UndecodableCMap",
       "11 0 R",
       {stream("/Type /CMap /Filter /FlateDecode", "not deflated")},
       "0041",
       "005A0041",
       two_bytes,
       none,
       none},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >>",
        "<< /Font << /C0 8 0 R >> >>",
        stream("", "BT /C0 24 Tf 72 100 Td <" + c.page1 + "> Tj ET"),
        stream("", "BT /C0 24 Tf 72 400 Td <" + c.page2 + "> Tj ET"),
        "<< /Type /Font /Subtype /Type0 /BaseFont /Courier /Encoding " + c.encoding +
            " /DescendantFonts [9 0 R] /ToUnicode 10 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Courier /CIDSystemInfo << /Registry (Adobe) /Ordering "
        "(Identity) /Supplement 0 >> /DW 600 >>",
        stream("", "4 beginbfchar " + c.map + " endbfchar")};
    objects.insert(objects.end(), c.cmaps.begin(), c.cmaps.end());
    const std::string pdf = assemble_pdf(objects);
    std::string dump;
    const CopyPlan p = plan(pdf, dump);
    if (c.kept.empty()) {
      EXPECT_TRUE(p.copied.empty());
      EXPECT_EQ(p.reasons.at(0), PictureReason::UnreadableContent);
      // Where nothing is redacted nothing is hidden: the page is copied with its whole map.
      const CopyPlan unredacted = plan_from_saved(pdf, whole_page_redactions({false, false}));
      EXPECT_EQ(unredacted.copied, (std::vector<int>{0, 1}));
      continue;
    }
    ASSERT_EQ(p.copied, std::vector<int>{0});
    for (const std::string& entry : c.kept) EXPECT_THAT(dump, HasSubstr(entry));
    for (const std::string& entry : c.dropped) EXPECT_THAT(dump, Not(HasSubstr(entry)));
  }
}

// A code the encoding gives no glyph name may draw any glyph: the font is carried whole, and
// a glyph under the box then makes the page that carries it a picture.
TEST_F(CleanCopyFonts, AFontThatCannotBeCutLeavesOnlyAsAPicture) {
  std::string dump;
  const CopyPlan p = plan(shared_fonts("BT /T3 24 Tf 72 100 Td (ab) Tj ET", "BT /T3 24 Tf 72 400 Td (s) Tj ET"), dump);
  EXPECT_TRUE(p.copied.empty());
  EXPECT_EQ(p.reasons.at(0), PictureReason::MarkedStream);
}

}  // namespace
}  // namespace qm::copy

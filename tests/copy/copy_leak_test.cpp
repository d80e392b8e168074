// Two-page documents whose first page is copied while the second, redacted over a secret,
// is burned: nothing of the secret, nor any object-level data, may reach the produced file
// through the copied page, and the copied page keeps what it shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "copy/copied_pages.h"
#include "pdf/engine_document.h"
#include "produce/produce_fixtures.h"
#include "produce/production.h"
#include "support/raw_pdf.h"
#include "support/test_support.h"

namespace qm::copy {
using namespace qm::produce;
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using test::assemble_pdf;
std::string stream(const std::string& dict, const std::string& data) { return test::pdf_stream(dict, data); }

const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const std::string kVisible = "BT /F1 24 Tf 72 700 Td (VISIBLE) Tj ET";
std::string shows(const std::string& word, int x, int y) {
  return "BT /F1 24 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + word + ") Tj ET";
}

// Why page 1 is produced as it is; Any for documents that only must not bring a production down.
enum class Page1 { Text, Picture, Any };

struct LeakCase {
  std::string name;
  std::string secret;
  std::vector<std::string> objects;
  Page1 page1;
  std::vector<std::string> forbidden_keys;
  PictureReason reason = PictureReason::None;  // the planner's reason for page 1
  std::vector<std::string> page1_shows = {};   // besides VISIBLE, when page 1 stays text
  std::string absent_json = {};                // a fragment of qpdf's JSON the output must not hold
};

// Two pages over one resources dictionary (object 5) holding the font F1 (8) and a form Fs (9)
// that shows SECRETFORM where page 2's box lies; page 2 draws Fs, page 1 draws `page1`.
// `extra` adds entries to the dictionary, `more` objects from 10 on.
LeakCase shared_form_case(std::string name, const std::string& page1, Page1 outcome, PictureReason reason,
                          const std::string& extra = "", std::vector<std::string> more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >>",
      "<< /Font << /F1 8 0 R >> /XObject << /Fs 9 0 R >> " + extra + " >>",
      stream("", page1),
      stream("", "/Fs Do"),
      kFont,
      stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 8 0 R >> >>",
             shows("SECRETFORM", 72, 400))};
  objects.insert(objects.end(), more.begin(), more.end());
  return {std::move(name), "SECRETFORM", std::move(objects), outcome, {}, reason};
}

// A Type 3 font (object 10) whose glyph a (11) is a square and whose glyph s (12) shows
// SECRETGLYPH; page 2 shows s where its box lies.
std::vector<std::string> type3_objects(const std::string& own_resources) {
  std::string widths = "[1000";
  for (int i = 98; i <= 115; ++i) widths += " 1000";
  widths += "]";
  return {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 11 0 R /s 12 0 R >> /Encoding << /Type /Encoding /Differences [97 /a 115 /s] >> "
      "/FirstChar 97 /LastChar 115 /Widths " +
          widths + " " + own_resources + " >>",
      stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"),
      stream("", "1000 0 d0 BT /F1 200 Tf 0 0 Td (SECRETGLYPH) Tj ET")};
}

// Page 1 at object 3 and page 2 at object 4, each with its own content, over one resources
// dictionary (5) with F1 (8); `catalog` and `page_keys` add entries; objects from 9 on.
std::vector<std::string> two_pages(const std::string& resources, const std::string& page1, const std::string& page2,
                                   std::vector<std::string> more, const std::string& catalog = "",
                                   const std::string& page1_keys = "", const std::string& page2_keys = "",
                                   const std::string& media = "[0 0 612 792]") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox " + media + " >>",
      "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R " + page1_keys + " >>",
      "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R " + page2_keys + " >>",
      "<< /Font << /F1 8 0 R >> " + resources + " >>",
      stream("", page1),
      stream("", page2),
      kFont};
  objects.insert(objects.end(), more.begin(), more.end());
  return objects;
}

// The kinds of leak a larger audit found, each a way for what a box hid to reach the copy,
// and documents that must stay text.
void add_audit_cases(std::vector<LeakCase>& cases) {
  // D: the copied page draws the hidden form, but what it shows of it is not what it carries.
  cases.push_back(shared_form_case("OpaqueBoxPaintedOver", "/Fs Do 1 1 1 rg 0 0 612 792 re f " + kVisible,
                                   Page1::Picture, PictureReason::MarkedStream));
  cases.push_back(shared_form_case("InvisibleTextModeInherited", "3 Tr /Fs Do 0 Tr " + kVisible, Page1::Picture,
                                   PictureReason::MarkedStream));
  cases.push_back(shared_form_case("FullyTransparent", "q /Clear gs /Fs Do Q " + kVisible, Page1::Picture,
                                   PictureReason::MarkedStream, "/ExtGState << /Clear << /ca 0 /CA 0 >> >>"));
  cases.push_back(shared_form_case("VanishingScale", "q 0.0001 0 0 0.0001 0 0 cm /Fs Do Q " + kVisible, Page1::Picture,
                                   PictureReason::MarkedStream));
  {
    LeakCase c{"ImageAsSoftMaskOfWhite",
               "",
               two_pages("/XObject << /Im 9 0 R /W 10 0 R >>", "q 612 0 0 792 0 0 cm /W Do Q " + kVisible,
                         "q 612 0 0 792 0 0 cm /Im Do Q",
                         {stream("/Type /XObject /Subtype /Image /Width 7 /Height 1 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8",
                                 "\x01\x40\x80\xC0\xFF\x10\x20"),
                          stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8 /SMask 9 0 R",
                                 "\xFF\xFF\xFF")}),
               Page1::Picture,
               {},
               PictureReason::MarkedStream};
    c.absent_json = "\"/Width\": 7,";
    cases.push_back(c);
  }
  // E: operators with more operands than they take, read from the end as the engine does, and
  // an inline image whose data holds EI before its stated size ends.
  cases.push_back(shared_form_case("ExtraMatrixOperands", "q 1 0 0 1 0 0 0.0001 0 0 0.0001 0 0 cm /Fs Do Q " + kVisible,
                                   Page1::Picture, PictureReason::MarkedStream));
  cases.push_back(shared_form_case("ExtraRectangleOperands", "q 0 0 612 792 0 0 1 1 re W n /Fs Do Q " + kVisible,
                                   Page1::Picture, PictureReason::MarkedStream));
  cases.push_back(
      shared_form_case("InlineImageHoldingEI",
                       "q 0.0001 0 0 0.0001 0 0 cm BI /W 8 /H 1 /BPC 8 /CS /G ID abEI Q Q EI /Fs Do Q " + kVisible,
                       Page1::Picture, PictureReason::UnreadableContent));
  cases.push_back(
      {"ExtraMarkedContentOperands",
       "SECRETLAYER",
       two_pages("/Properties << /L 9 0 R >>",
                 "/Extra /OC /L BDC " + shows("SECRETLAYER", 72, 300) + " EMC " + kVisible, shows("OTHER", 72, 400),
                 {"<< /Type /OCG /Name (Layer) >>"}, "/OCProperties << /OCGs [9 0 R] /D << /OFF [9 0 R] >> >>"),
       Page1::Text,
       {"/OC", "/OCProperties"},
       PictureReason::None});
  // F: an appearance the viewer does not show on the copied page, or shows only on the
  // redacted one.
  const std::string stamp =
      stream("/Type /XObject /Subtype /Form /BBox [0 0 300 50] /Resources << /Font << /F1 8 0 R >> >>",
             shows("SECRETSTAMP", 10, 15));
  cases.push_back(
      {"PrintedButNotViewedStamp",
       "SECRETSTAMP",
       two_pages("", kVisible, shows("OTHER", 72, 600),
                 {stamp, "<< /Type /Annot /Subtype /Stamp /Rect [100 380 400 430] /F 36 /AP << /N 9 0 R >> >>",
                  "<< /Type /Annot /Subtype /Stamp /Rect [100 380 400 430] /F 4 /AP << /N 9 0 R >> >>"},
                 "", "/Annots [10 0 R]", "/Annots [11 0 R]"),
       Page1::Picture,
       {},
       PictureReason::MarkedStream});
  cases.push_back({"ViewedButNotPrintedStamp",
                   "SECRETSTAMP",
                   two_pages("", kVisible, shows("OTHER", 72, 600),
                             {stamp, "<< /Type /Annot /Subtype /Stamp /Rect [10 10 11 11] /F 4 /AP << /N 9 0 R >> >>",
                              "<< /Type /Annot /Subtype /Stamp /Rect [100 380 400 430] /F 0 /AP << /N 9 0 R >> >>"},
                             "", "/Annots [10 0 R]", "/Annots [11 0 R]"),
                   Page1::Picture,
                   {},
                   PictureReason::MarkedStream});
  // G: streams drawn other than as forms and images.
  {
    std::vector<std::string> t3 = type3_objects("/Resources << /Font << /F1 8 0 R >> >>");
    // The copy carries only the glyphs copied pages show: the glyph under the box stays behind.
    cases.push_back({"Type3GlyphShownOnlyUnderTheBox",
                     "SECRETGLYPH",
                     two_pages("/Font << /F1 8 0 R /T3 10 0 R >>", kVisible + " BT /T3 24 Tf 72 100 Td (a) Tj ET",
                               "BT /T3 24 Tf 72 400 Td (s) Tj ET", {kFont, t3[0], t3[1], t3[2]}),
                     Page1::Text,
                     {},
                     PictureReason::None});
    cases.push_back({"Type3ChosenThroughGraphicsState",
                     "SECRETGLYPH",
                     two_pages("/Font << /F1 8 0 R /T3 10 0 R >> /ExtGState << /G3 << /Font [10 0 R 24] >> >>",
                               kVisible + " /G3 gs BT 72 100 Td (a) Tj ET", "BT /T3 24 Tf 72 400 Td (s) Tj ET",
                               {kFont, t3[0], t3[1], t3[2]}),
                     Page1::Text,
                     {},
                     PictureReason::None});
  }
  cases.push_back(
      {"ShadingAcrossSpread",
       "SECRETSHADE",
       two_pages("/Shading << /Sh 9 0 R >>", "q 0 0 612 792 re W n /Sh sh Q " + kVisible, "/Sh sh",
                 {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1224 0] /Function 10 0 R "
                  "/Extend [true true] >>",
                  stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [11] /BitsPerSample 8", "SECRETSHADE")}),
       Page1::Picture,
       {},
       PictureReason::MarkedStream});
  // What a soft mask's group, a pattern's cell and a glyph draw is followed as well: page 2
  // shows a secret through each under its box, page 1 carries the same object unseen.
  cases.push_back(
      {"TextInsideSoftMaskGroup",
       "SECRETMASK",
       two_pages("/ExtGState << /Gm << /SMask << /S /Luminosity /G 9 0 R >> >> >>",
                 "q /Gm gs 0 0 1 rg 100 700 10 10 re f Q " + kVisible, "q /Gm gs 0 0 1 rg 0 0 612 792 re f Q",
                 {stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS "
                         "/DeviceGray >> /Resources << /Font << /F1 8 0 R >> >>",
                         "1 g " + shows("SECRETMASK", 72, 400))}),
       Page1::Picture,
       {},
       PictureReason::MarkedStream});
  cases.push_back(shared_form_case(
      "FormInsidePatternCellThenBarelyShown", "q 0.0001 0 0 0.0001 0 0 cm /Fs Do Q " + kVisible, Page1::Picture,
      PictureReason::MarkedStream, "/Pattern << /P 10 0 R >>",
      {stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 612 792] /XStep 612 /YStep 792 "
              "/Resources << /XObject << /Fs 9 0 R >> >>",
              "/Fs Do")}));
  cases.back().objects[6] = stream("", "/Pattern cs /P scn 0 0 612 792 re f");
  cases.push_back(
      shared_form_case("FormInsideGlyphThenBarelyShown", "q 0.0001 0 0 0.0001 0 0 cm /Fs Do Q " + kVisible,
                       Page1::Picture, PictureReason::MarkedStream, "/Font << /F1 8 0 R /T3 10 0 R >>",
                       {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                        "/CharProcs << /a 11 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                        "/LastChar 97 /Widths [1000] /Resources << /XObject << /Fs 9 0 R >> >> >>",
                        stream("", "1000 0 d0 /Fs Do")}));
  cases.back().objects[6] = stream("", "BT /T3 500 Tf 0 0 Td (a) Tj ET");
  // D: the default view turns every group off unless listed.
  cases.push_back(
      {"DefaultViewBaseStateOff",
       "SECRETLAYER",
       two_pages("/Properties << /L 9 0 R >>", "/OC /L BDC " + shows("SECRETLAYER", 72, 300) + " EMC " + kVisible,
                 shows("OTHER", 72, 400), {"<< /Type /OCG /Name (Layer) >>"},
                 "/OCProperties << /OCGs [9 0 R] /D << /BaseState /OFF >> >>"),
       Page1::Text,
       {"/OC", "/OCProperties"},
       PictureReason::None});
  // H: each half of a spread carries the whole spread's content, cut by its crop box.
  cases.push_back(
      {"SpreadHalvesWithOwnCopies",
       "SECRETRIGHT",
       two_pages("", kVisible + " " + shows("SECRETRIGHT", 700, 400), kVisible + " " + shows("SECRETRIGHT", 700, 400),
                 {}, "", "/CropBox [0 0 612 792]", "/CropBox [612 0 1224 792]", "[0 0 1224 792]"),
       Page1::Picture,
       {},
       PictureReason::TextOutside});
  // I: the engine shows the listed view configuration, which hides a layer the default shows.
  cases.push_back(
      {"ViewConfigurationHidesLayer",
       "SECRETLAYER",
       two_pages("/Properties << /L 9 0 R >>", "/OC /L BDC " + shows("SECRETLAYER", 72, 300) + " EMC " + kVisible,
                 shows("OTHER", 72, 400), {"<< /Type /OCG /Name (Layer) >>"},
                 "/OCProperties << /OCGs [9 0 R] /D << >> /Configs [<< /Intent /View /OFF [9 0 R] >>] >>"),
       Page1::Text,
       {"/OC", "/OCProperties"},
       PictureReason::None});
  // Documents that drew themselves without end brought the production down.
  cases.push_back(
      {"FormDrawingItselfByName",
       "",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> /XObject << /X 8 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> /XObject << /X 8 0 R >> >> "
        "/Contents 6 0 R >>",
        stream("", kVisible + " /X Do"), stream("", "/X Do"), kFont,
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", "/X Do " + shows("LOOP", 72, 300))},
       Page1::Any,
       {}});
  {
    std::vector<std::string> t3 = type3_objects("/Resources << /Font << /T 10 0 R /F1 8 0 R >> >>");
    t3[1] = stream("", "1000 0 d0 /T 1 Tf BT (a) Tj ET 0 0 1000 1000 re f");
    cases.push_back({"GlyphChoosingItsOwnFont",
                     "",
                     two_pages("/Font << /F1 8 0 R /T3 10 0 R >>", kVisible + " BT /T3 24 Tf 72 100 Td (a) Tj ET",
                               "BT /T3 24 Tf 72 400 Td (a) Tj ET", {kFont, t3[0], t3[1], t3[2]}),
                     Page1::Any,
                     {}});
  }
  // Ordinary documents stay text: a logo under an opacity mask away from the box, a template
  // drawn plainly under it, and a page that repeats the redacted one.
  cases.push_back(
      {"LogoUnderSoftMaskAwayFromBox",
       "SECRETBODY",
       two_pages("/XObject << /Logo 9 0 R >> /ExtGState << /Masked << /SMask << /S /Luminosity /G 10 0 R "
                 ">> >> >>",
                 "q /Masked gs /Logo Do Q " + kVisible, "q /Masked gs /Logo Do Q " + shows("SECRETBODY", 72, 400),
                 {stream("/Type /XObject /Subtype /Form /BBox [0 740 612 792] /Resources << /Font << /F1 8 0 "
                         "R >> >>",
                         shows("LOGO", 72, 750)),
                  stream("/Type /XObject /Subtype /Form /BBox [0 740 612 792] /Group << /S /Transparency "
                         "/CS /DeviceGray >>",
                         "1 g 0 740 612 52 re f")}),
       Page1::Text,
       {},
       PictureReason::None,
       {"LOGO"}});
  cases.push_back(
      {"TemplateUnderTheBox",
       "",
       two_pages("/XObject << /Tp 9 0 R >>", "/Tp Do " + kVisible, "/Tp Do",
                 {stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 8 0 R "
                         ">> >>",
                         shows("TEMPLATE", 72, 400))}),
       Page1::Text,
       {},
       PictureReason::None,
       {"TEMPLATE"}});
  cases.push_back(
      {"RepeatedPage",
       "",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>", "<< /Font << /F1 7 0 R >> >>",
        stream("", kVisible + " " + shows("REPEATED", 72, 400)), kFont},
       Page1::Text,
       {},
       PictureReason::None,
       {"REPEATED"}});
}

std::string utf16_hex(const std::string& text) {
  std::string out;
  char buf[8];
  for (unsigned char c : text) {
    std::snprintf(buf, sizeof buf, "00%02X", c);
    out += buf;
  }
  return out;
}

// Fonts shared by the copied and the redacted page, cut down to what copied pages show.
void add_font_cases(std::vector<LeakCase>& cases) {
  // A bitmap font as old TeX output has it: each glyph an image mask. Page 2 shows under its
  // box the glyphs page 1 shows, and one (its bits spell SECRETBITS) that page 1 does not.
  auto bitmap = [](const std::string& bits) {
    return stream("", "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /IM true /W 8 /H " +
                          std::to_string(bits.size()) + " /BPC 1 /D [1 0] ID " + bits + " EI Q");
  };
  cases.push_back(
      {"Type3BitmapFontOnBothPages",
       "SECRETBITS",
       two_pages("/Font << /F1 8 0 R /T3 9 0 R >>", kVisible + " BT /T3 24 Tf 72 100 Td (ab) Tj ET",
                 "BT /T3 24 Tf 72 400 Td (abc) Tj ET",
                 {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /a 10 0 R /b 11 0 R /c 12 0 R >> /Encoding << /Type /Encoding /Differences [97 /a "
                  "/b /c] >> /FirstChar 97 /LastChar 99 /Widths [1000 1000 1000] /Resources << >> >>",
                  bitmap("\x18\x3C\x66\x7E"), bitmap("\x60\x7C\x66\x7C"), bitmap("SECRETBITS")}),
       Page1::Text,
       {},
       PictureReason::None});
  // A shared font's /ToUnicode maps a code only page 2 shows to SECRETMAP.
  cases.push_back(
      {"ToUnicodeEntryOnlyTheRedactedPageShows",
       "SECRETMAP",
       two_pages("/Font << /F1 8 0 R /F2 9 0 R >>", kVisible + " BT /F2 24 Tf 72 100 Td (A) Tj ET",
                 "BT /F2 24 Tf 72 400 Td (ZA) Tj ET",
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /ToUnicode 10 0 R >>",
                  stream("",
                         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
                         "<00> <FF> endcodespacerange 2 beginbfchar <41> <" +
                             utf16_hex("KEPT") + "> <5A> <" + utf16_hex("SECRETMAP") +
                             "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end")}),
       Page1::Text,
       {},
       PictureReason::None,
       {"KEPT"}});
}

// Spreads: each page carries text or pictures of the other half, outside its visible box.
void add_spread_cases(std::vector<LeakCase>& cases) {
  const std::string left = "/CropBox [0 0 612 792]", right = "/CropBox [612 0 1224 792]", wide = "[0 0 1224 792]";
  // A phone number written in pairs: no word of it is three characters long.
  const std::string phone = "BT /F1 24 Tf 700 400 Td (55) Tj 40 0 Td (12) Tj 40 0 Td (34) Tj 40 0 Td (56) Tj ET";
  cases.push_back({"PhoneNumberInPairsOnTheHiddenHalf",
                   "55 12 34 56",
                   two_pages("", kVisible + " " + phone, kVisible + " " + phone, {}, "", left, right, wide),
                   Page1::Picture,
                   {},
                   PictureReason::TextOutside});
  // A line runs past the margin with a word that a box covers elsewhere, and that the copied
  // page prints plainly too.
  cases.push_back(
      {"LineOverhangingTheMarginWithACommonWord",
       "",
       two_pages("", kVisible + " " + shows("the plot thickens", 72, 500) + " " + shows("see plot", 570, 300),
                 shows("use the plot command", 100, 400), {}),
       Page1::Text,
       {},
       PictureReason::None,
       {"thickens"}});
  // Each half draws its own copy of the picture on the right half, which page 2's box covers.
  const std::string image = stream(
      "/Type /XObject /Subtype /Image /Width 11 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "SECRETIMAGE");
  cases.push_back({"ImageOnTheHiddenHalf",
                   "SECRETIMAGE",
                   two_pages("/XObject << /Ia 9 0 R /Ib 10 0 R >>", kVisible + " q 200 0 0 100 700 350 cm /Ia Do Q",
                             "q 200 0 0 100 700 350 cm /Ib Do Q", {image, image}, "", left, right, wide),
                   Page1::Picture,
                   {},
                   PictureReason::TextOutside});
}

// Ways of hiding on the copied page what the shared form shows under the box, each of which
// the engine's pixels see whatever the reader makes of it; and what must stay text although a
// box crosses it.
void add_engine_judged_cases(std::vector<LeakCase>& cases) {
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] ";
  const std::string font_resources = "/Resources << /Font << /F1 8 0 R >> >>";
  auto with_form = [&](LeakCase c, const std::string& content, const std::string& dict_extra = "") {
    c.objects[8] = stream(form + font_resources + " " + dict_extra, content);
    return c;
  };
  const std::string secret = shows("SECRETFORM", 72, 400);
  cases.push_back(with_form(shared_form_case("ColourSetInsideFormThenInherited", "1 1 1 rg /Fs Do " + kVisible,
                                             Page1::Picture, PictureReason::MarkedStream),
                            "q 0 0 0 rg Q " + secret));
  cases.push_back(shared_form_case("FillSetWithoutItsColourSpace", "1 sc /Fs Do 0 sc " + kVisible, Page1::Picture,
                                   PictureReason::MarkedStream));
  cases.push_back(shared_form_case(
      "PatternKnownByItsName", "/Pattern cs /White scn /Fs Do 0 g " + kVisible, Page1::Picture,
      PictureReason::MarkedStream, "/Pattern << /White 10 0 R >>",
      {stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
              "/Resources << >>",
              "1 1 1 rg 0 0 10 10 re f")}));
  cases.push_back(with_form(shared_form_case("DashThatDrawsNothing", "[0 1000] 0 d /Fs Do [] 0 d " + kVisible,
                                             Page1::Picture, PictureReason::MarkedStream),
                            "1 Tr " + secret));
  cases.push_back(shared_form_case("InkOnAGroundOfItsColour", "0 0 0 rg 0 380 612 60 re f /Fs Do " + kVisible,
                                   Page1::Picture, PictureReason::MarkedStream));
  cases.push_back(with_form(shared_form_case("TextInTheCallersColourOnItsOwnField", "0.5 g /Fs Do 0 g " + kVisible,
                                             Page1::Picture, PictureReason::MarkedStream),
                            "q 0.5 g 0 380 612 60 re f Q " + secret));
  cases.push_back(shared_form_case("NearlyTransparent", "q /Faint gs /Fs Do Q " + kVisible, Page1::Picture,
                                   PictureReason::MarkedStream, "/ExtGState << /Faint << /ca 0.02 /CA 0.02 >> >>"));
  cases.push_back(shared_form_case("OneAxisSqueezedToAHairline", "q 100 0 0 0.02 0 0 cm /Fs Do Q " + kVisible,
                                   Page1::Picture, PictureReason::MarkedStream));
  cases.push_back(shared_form_case(
      "GlyphsPaintedOverIt", "/Fs Do 1 g BT /T3 24 Tf 60 392 Td (aaaaaaaaaaaaaaaaaa) Tj ET 0 g " + kVisible,
      Page1::Picture, PictureReason::MarkedStream, "/Font << /F1 8 0 R /T3 10 0 R >>",
      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 -300 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
       "/CharProcs << /a 11 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
       "/LastChar 97 /Widths [1000] >>",
       stream("", "1000 0 0 -300 1000 1000 d1 0 -300 1000 1300 re f")}));
  // Squeezed on one axis and stretched on the other: a grid aligned through the object would
  // make it look the same as under the box.
  cases.push_back(shared_form_case("SqueezedThenAlignedBack", "q 3 0 0 0.3333333 -150 270 cm /Fs Do Q " + kVisible,
                                   Page1::Picture, PictureReason::MarkedStream));
  // An annotation the viewer shows over the form, which the printed copy would leave out.
  cases.push_back(shared_form_case(
      "ViewedCoverThatDoesNotPrint", "/Fs Do " + kVisible, Page1::Picture, PictureReason::MarkedStream, "",
      {"<< /Type /Annot /Subtype /Square /Rect [0 380 612 440] /F 0 /AP << /N 11 0 R >> >>",
       stream("/Type /XObject /Subtype /Form /BBox [0 0 612 60]", "1 1 1 rg 0 0 612 60 re f")}));
  cases.back().objects[2] = "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R /Annots [10 0 R] >>";
  // An annotation that prints over the form where the viewer showed the reviewer nothing.
  cases.push_back(shared_form_case(
      "PrintedOverWhereTheViewerShowedNothing", "/Fs Do " + kVisible, Page1::Picture, PictureReason::MarkedStream, "",
      {"<< /Type /Annot /Subtype /Stamp /Rect [60 390 300 430] /F 36 /AP << /N 11 0 R >> >>",
       stream("/Type /XObject /Subtype /Form /BBox [0 0 240 40] /Resources << /Font << /F1 8 0 R >> >>",
              shows("NOTES", 5, 10))}));
  cases.back().objects[2] = "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R /Annots [10 0 R] >>";
  // The form takes the font its own resources lack from the page that draws it: on the copied
  // page a font whose every glyph draws nothing.
  {
    std::string names, widths;
    for (int i = 0; i < 64; ++i) {
      names += " /n";
      widths += " 600";
    }
    const std::string blank_font =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /n 11 0 R >> /Encoding << /Type /Encoding /Differences [32" +
        names + "] >> /FirstChar 32 /LastChar 95 /Widths [" + widths + "] >>";
    cases.push_back(
        {"NameTakenFromThePage",
         "SECRETFORM",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
          "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 10 0 R /F2 8 0 R >> /XObject << /Fs 9 0 R >> >> "
          "/Contents 6 0 R >>",
          "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 8 0 R >> /XObject << /Fs 9 0 R >> >> "
          "/Contents 7 0 R >>",
          "<< >>", stream("", "/Fs Do BT /F2 24 Tf 72 700 Td (VISIBLE) Tj ET"), stream("", "/Fs Do"), kFont,
          stream(form + "/Resources << /ProcSet [/PDF /Text] >>", secret), blank_font, stream("", "600 0 d0")},
         Page1::Picture,
         {},
         PictureReason::MarkedStream});
  }
  // A matrix set in the first stream of the copied page's content stays in force in the second,
  // which is the redacted page's whole content.
  cases.push_back({"MatrixFromAnEarlierContentStream",
                   "SECRETSHARED",
                   {"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] /Resources 5 0 R >>",
                    "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R 9 0 R] >>",
                    "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>", "<< /Font << /F1 8 0 R >> >>",
                    stream("", kVisible + " q 0.001 0 0 0.001 0 0 cm"), stream("", shows("SECRETSHARED", 72, 400)),
                    kFont, stream("", "Q")},
                   Page1::Picture,
                   {},
                   PictureReason::MarkedStream});

  // Must stay text: a translucent watermark form whose letters cross the box, a logo with an
  // opacity mask across the box, and a small icon that lies under the box on the redacted page
  // and elsewhere on the copied one.
  cases.push_back(
      {"TranslucentWatermarkAcrossTheBox",
       "SECRETBODY",
       two_pages("/XObject << /Wm 9 0 R >> /ExtGState << /Light << /ca 0.3 /CA 0.3 >> >>",
                 kVisible + " " + shows("PLAINBODY", 72, 450) + " q /Light gs /Wm Do Q",
                 shows("SECRETBODY", 100, 300) + " q /Light gs /Wm Do Q",
                 {stream(form + font_resources, "BT /F1 90 Tf 0.7 0.7 -0.7 0.7 120 150 Tm (WATERMARK) Tj ET")}),
       Page1::Text,
       {},
       PictureReason::None,
       {"PLAINBODY", "WATERMARK"}});
  cases.push_back(
      {"LogoWithAnOpacityMaskAcrossTheBox",
       "SECRETBODY",
       two_pages(
           "/XObject << /Logo 9 0 R >>", kVisible + " q 200 0 0 100 200 350 cm /Logo Do Q",
           shows("SECRETBODY", 72, 200) + " q 200 0 0 100 200 350 cm /Logo Do Q",
           {stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   "/SMask 10 0 R",
                   std::string("\xC0\x20\x20\x20\x20\xC0\x20\xC0\x20\xC0\xC0\x20", 12)),
            stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                   std::string("\xFF\x80\x80\xFF", 4))}),
       Page1::Text,
       {},
       PictureReason::None});
  // A comment without an appearance of its own, which the engine draws by making one.
  cases.push_back({"CommentWithoutAnAppearance",
                   "",
                   two_pages("", kVisible, shows("OTHER", 72, 400),
                             {"<< /Type /Annot /Subtype /FreeText /Rect [72 500 400 540] /F 4 "
                              "/Contents (This is a FreeText annotation) /DA (/Helv 12 Tf 0 g) >>"},
                             "", "/Annots [9 0 R]"),
                   Page1::Text,
                   {},
                   PictureReason::None,
                   {"FreeText annotation"}});
  cases.push_back({"SharedIconUnderTheBoxThere",
                   "SECRETBODY",
                   two_pages("/XObject << /Icon 9 0 R >> /ExtGState << /Over << /OP true /op true /OPM 1 >> >>",
                             kVisible + " q 1 0 0 1 400 650 cm /Over gs /Icon Do Q",
                             shows("SECRETBODY", 72, 200) + " q 1 0 0 1 300 400 cm /Over gs /Icon Do Q",
                             {stream("/Type /XObject /Subtype /Form /BBox [0 0 29 29] /Resources << >>",
                                     "1 0.8 0 rg 0 0 m 14.5 29 l 29 0 l f 0 g 13 6 3 14 re f")}),
                   Page1::Text,
                   {},
                   PictureReason::None});
}

// Page 1 at object 3, page 2 at object 4 in every case; page 2 is the redacted one.
// Layers are copied as the reviewer's view shows them: what the view hides is left out, what it
// shows stays as plain content, and no group is left in the copy. Groups: 9 is on, 10 is off in
// the default configuration, 11 is a watermark that its usage shows for viewing only.
// Objects the engine draws through names the reader does not resolve, found from what the
// redacted page reaches in the file: page 2 draws a form whose own resources lack a category,
// which the engine takes from the page; page 1 draws what that name stands for under a cover.
void add_reached_cases(std::vector<LeakCase>& cases) {
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] ";
  const std::string fonts = "/Resources << /Font << /F1 8 0 R >> >>";
  const std::string covered = "1 1 1 rg 0 0 612 792 re f " + kVisible;
  cases.push_back({"FormTakesItsXObjectsFromThePage",
                   "SECRETXOBJECT",
                   two_pages("/XObject << /F 9 0 R /Sx 10 0 R >>", "/Sx Do " + covered, "/F Do",
                             {stream(form + fonts, "/Sx Do"), stream(form + fonts, shows("SECRETXOBJECT", 72, 400))}),
                   Page1::Picture,
                   {},
                   PictureReason::MarkedStream});
  cases.push_back(
      {"FormTakesItsGraphicsStatesFromThePage",
       "SECRETMASKED",
       two_pages("/XObject << /F 9 0 R /Sm 10 0 R >> /ExtGState << /Gm << /SMask << /S /Luminosity /G 10 0 R >> >> >>",
                 "/Sm Do " + covered, "/F Do",
                 {stream(form + fonts, "q /Gm gs 0 0 1 rg 0 0 612 792 re f Q"),
                  stream(form + "/Group << /S /Transparency /CS /DeviceGray >> " + fonts,
                         "1 g " + shows("SECRETMASKED", 72, 400))}),
       Page1::Picture,
       {},
       PictureReason::MarkedStream});
  cases.push_back(
      {"FormTakesItsPatternsFromThePage",
       "SECRETCELL",
       two_pages("/XObject << /F 9 0 R /Sx 11 0 R >> /Pattern << /P 10 0 R >>", "/Sx Do " + covered, "/F Do",
                 {stream(form + fonts, "/Pattern cs /P scn 0 0 612 792 re f"),
                  stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 612 792] /XStep 612 "
                         "/YStep 792 /Resources << /XObject << /Sx 11 0 R >> >>",
                         "/Sx Do"),
                  stream(form + fonts, shows("SECRETCELL", 72, 400))}),
       Page1::Picture,
       {},
       PictureReason::MarkedStream});
}

// Text of a shared form that the redacted page carries under its box without showing it: no
// pixel changes there, but a copy would carry the text. Page 1 draws the same form.
void add_unseen_text_cases(std::vector<LeakCase>& cases) {
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 8 0 R >> >> ";
  const std::string secret = shows("SECRETFORM", 72, 400);
  auto with_form = [&](LeakCase c, const std::string& content) {
    c.objects[8] = stream(form, content);
    return c;
  };
  auto under_bar_on_page2 = [](LeakCase c) {
    c.objects[6] = stream("", "/Fs Do 0 g 60 380 400 60 re f");
    return c;
  };
  cases.push_back(with_form(
      shared_form_case("InvisibleTextOnBothPages", "/Fs Do " + kVisible, Page1::Picture, PictureReason::MarkedStream),
      "3 Tr " + secret));
  cases.push_back(with_form(
      shared_form_case("FaintTextOnBothPages", "/Fs Do " + kVisible, Page1::Picture, PictureReason::MarkedStream),
      "0.969 g " + secret));
  cases.push_back(with_form(shared_form_case("TextInAnEmptyClipOnBothPages", "/Fs Do " + kVisible, Page1::Picture,
                                             PictureReason::MarkedStream),
                            "0 0 0 0 re W n " + secret));
  cases.push_back(
      under_bar_on_page2(shared_form_case("TextUnderABarOnBothPages", "/Fs Do 0 g 60 380 400 60 re f " + kVisible,
                                          Page1::Picture, PictureReason::MarkedStream)));
  // The reviewer saw on page 1 what an old bar and then the box hid on page 2.
  {
    LeakCase c = under_bar_on_page2(
        shared_form_case("TextUnderABarShownPlainlyElsewhere", "/Fs Do " + kVisible, Page1::Text, PictureReason::None));
    c.secret.clear();
    c.page1_shows = {"SECRETFORM"};
    cases.push_back(c);
  }
  // A secret too small for its ink to change a pixel at the judging resolution, beside text that
  // shows, under a bar on page 1: its characters count where its pixels do not.
  cases.push_back(
      with_form(shared_form_case("TinySecretBesideTextUnderABar", "/Fs Do 0 g 60 397 100 2.5 re f " + kVisible,
                                 Page1::Picture, PictureReason::MarkedStream),
                "BT /F1 12 Tf 72 400 Td (FORM LINE TEXT) Tj ET BT /F1 0.8 Tf 72 397.6 Td (SECRETFORM) Tj ET"));
  // A glyph procedure that draws text, shown as a glyph under the box and drawn as a form,
  // covered, on the copied page.
  {
    std::vector<std::string> t3 = type3_objects("/Resources << /Font << /F1 8 0 R >> >>");
    t3[2] = stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Resources << /Font << /F1 8 0 R >> >>",
                   "1000 0 d0 BT /F1 200 Tf 0 0 Td (SECRETGLYPH) Tj ET");
    cases.push_back({"GlyphProcedureDrawnAsACoveredForm",
                     "SECRETGLYPH",
                     two_pages("/Font << /F1 8 0 R /T3 10 0 R >> /XObject << /G 12 0 R >>",
                               "q 0.2 0 0 0.2 72 400 cm /G Do Q 1 1 1 rg 0 0 612 792 re f " + kVisible,
                               "BT /T3 24 Tf 72 400 Td (s) Tj ET", {kFont, t3[0], t3[1], t3[2]}),
                     Page1::Picture,
                     {},
                     PictureReason::MarkedStream});
  }
}

void add_layer_cases(std::vector<LeakCase>& cases) {
  const std::string groups =
      "/OCProperties << /OCGs [9 0 R 10 0 R 11 0 R] /D << /OFF [10 0 R 11 0 R] /AS "
      "[<< /Event /View /OCGs [11 0 R] /Category [/View] >> << /Event /Print /OCGs [11 0 R] "
      "/Category [/Print] >>] >> >>";
  const std::vector<std::string> group_objects = {
      "<< /Type /OCG /Name (On) >>", "<< /Type /OCG /Name (Off) >>",
      "<< /Type /OCG /Name (Watermark) /Usage << /View << /ViewState /ON >> /Print << /PrintState /OFF >> >> >>"};
  auto layered = [&](std::string name, const std::string& properties, const std::string& page1, Page1 outcome,
                     PictureReason reason, std::vector<std::string> more = {}, const std::string& page1_keys = "") {
    std::vector<std::string> objects = group_objects;
    objects.insert(objects.end(), more.begin(), more.end());
    LeakCase c{
        std::move(name),
        "SECRETLAYER",
        two_pages("/Properties << " + properties + " >>", page1, shows("OTHER", 72, 400), objects, groups, page1_keys),
        outcome,
        {"/OC", "/OCProperties", "/OCGs"},
        reason};
    return c;
  };
  const std::string hidden = shows("SECRETLAYER", 72, 300);
  {
    LeakCase c = layered("WatermarkLayerStaysText", "/W 11 0 R /H 10 0 R",
                         "/OC /W BDC " + shows("WATERMARK", 72, 500) + " EMC /OC /H BDC " + hidden + " EMC " + kVisible,
                         Page1::Text, PictureReason::None);
    c.page1_shows = {"WATERMARK"};
    cases.push_back(c);
  }
  // Membership dictionaries: a policy and an expression that hide, an expression that shows.
  cases.push_back(layered("MembershipPolicyHides", "/M << /Type /OCMD /OCGs [9 0 R] /P /AllOff >>",
                          "/OC /M BDC " + hidden + " EMC " + kVisible, Page1::Text, PictureReason::None));
  {
    LeakCase c = layered("MembershipExpressions", "/N << /Type /OCMD /VE [/Not 9 0 R] >> /E 12 0 R",
                         "/OC /N BDC " + hidden + " EMC /OC /E BDC " + shows("SHOWNVE", 72, 500) + " EMC " + kVisible,
                         Page1::Text, PictureReason::None, {"<< /Type /OCMD /VE [/Or 10 0 R [/Not 10 0 R]] >>"});
    c.page1_shows = {"SHOWNVE"};
    cases.push_back(c);
  }
  cases.push_back(layered("MembershipOfUnknownPolicy", "/M << /Type /OCMD /OCGs [9 0 R] /P /Sometimes >>",
                          "/OC /M BDC " + hidden + " EMC " + kVisible, Page1::Any, PictureReason::None));
  // A printable annotation of a hidden group: the engine's view draws it all the same, and so
  // does the copy.
  {
    LeakCase c =
        layered("AnnotationOfHiddenGroup", "", kVisible, Page1::Text, PictureReason::None,
                {"<< /Type /Annot /Subtype /Stamp /Rect [72 250 540 350] /F 4 /OC 10 0 R /AP << /N 13 0 R >> >>",
                 stream("/Type /XObject /Subtype /Form /BBox [0 0 468 100] /Resources << /Font << /F1 8 0 R >> >>",
                        shows("ANNOTATION", 0, 40))},
                "/Annots [12 0 R]");
    c.page1_shows = {"ANNOTATION"};
    cases.push_back(c);
  }
  // A layered page whose copy would print what its view does not show: the engine's render of
  // the copy against the view of the source tells them apart.
  cases.push_back(layered("LayeredPagePrintingWhatTheViewHides", "/H 10 0 R",
                          "/OC /H BDC " + hidden + " EMC " + kVisible, Page1::Picture, PictureReason::OptionalContent,
                          {"<< /Type /Annot /Subtype /Square /Rect [72 100 540 200] /F 36 /AP << /N 13 0 R >> >>",
                           stream("/Type /XObject /Subtype /Form /BBox [0 0 468 100]", "0 g 0 0 468 100 re f")},
                          "/Annots [12 0 R]"));
  // A hidden section opened in one stream of a content array and closed in the next.
  {
    LeakCase c = layered("SectionAcrossContentStreams", "/H 10 0 R", "/OC /H BDC", Page1::Text, PictureReason::None,
                         {"", stream("", hidden + " EMC " + kVisible)});
    c.objects[2] = "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents [6 0 R 13 0 R] >>";
    c.objects[11] = "<< /Type /OCG /Name (Unused) >>";
    cases.push_back(c);
  }
  // Hidden text whose width places the text after it: the copy cannot leave it out alone.
  cases.push_back(layered("HiddenTextPlacesLaterText", "/H 10 0 R",
                          "BT /F1 24 Tf 72 300 Td /OC /H BDC (SECRETLAYER) Tj EMC (VISIBLE) Tj ET", Page1::Picture,
                          PictureReason::OptionalContent));
  // A hidden section still sets the state that later content draws in, and a hidden line
  // still moves to the next line.
  cases.push_back(layered("StateSetInHiddenSection", "/H 10 0 R",
                          "/OC /H BDC 0 0 1 rg 2 0 0 2 0 0 cm 0 0 50 50 re f EMC BT /F1 12 Tf 36 300 Td 14 TL /OC /H "
                          "BDC (SECRETLAYER) ' EMC 0 -14 Td (VISIBLE) Tj ET",
                          Page1::Text, PictureReason::None));
}

// What the copied page must show of a shared form that a box hid, judged block by block, so
// that neither the box's size nor the ink around it lets a part go missing.
void add_pixel_rule_cases(std::vector<LeakCase>& cases) {
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 8 0 R >> >>";
  // A template of seventy lines across most of the page, which the box covers whole; one word
  // of it, SECRETWORD, ends line 35.
  std::string lines;
  for (int i = 0; i < 70; ++i) {
    const std::string y = std::to_string(700 - i * 17 / 2);
    lines += "BT /F1 8 Tf 72 " + y + " Td (FORM LINE " + std::to_string(i) +
             (i == 35 ? ": ORDINARY WORDS OF THE TEMPLATE) Tj 328 0 Td (SECRETWORD) Tj ET "
                      : ": ORDINARY WORDS OF THE SHARED TEMPLATE THAT EVERY PAGE DRAWS IN FULL) Tj ET ");
  }
  const std::string visible_above = shows("VISIBLE", 72, 740);
  auto large_form = [&](std::string name, const std::string& page1, Page1 outcome, PictureReason reason) {
    LeakCase c = shared_form_case(std::move(name), page1 + " " + visible_above, outcome, reason);
    c.secret = "SECRETWORD";
    c.objects[8] = stream(form, lines);
    return c;
  };
  // Shown whole, the word is the copied page's own text.
  LeakCase whole = large_form("LargeSharedFormShownWhole", "/Fs Do", Page1::Text, PictureReason::None);
  whole.secret.clear();
  whole.page1_shows = {"SECRETWORD"};
  cases.push_back(whole);
  // Line 35 lies at 403: the word runs from 400 to about 458 points across.
  cases.push_back(large_form("LargeSharedFormWithOneWordWhitedOut", "/Fs Do 1 g 398 400 64 9 re f 0 g", Page1::Picture,
                             PictureReason::MarkedStream));
  // Line 35 on a ground of #141414: twenty levels of contrast where the reviewer saw 255.
  cases.push_back(large_form("LargeSharedFormWithOneLineOnANearBlackGround", "0.0784 g 0 400 612 10 re f 0 g /Fs Do",
                             Page1::Picture, PictureReason::MarkedStream));
  // A translucent watermark across the copied page's own body text, over it and under it: the
  // watermark shows between the letters, and the page stays text.
  std::string body;
  for (int y = 180; y < 600; y += 14) {
    body += "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (PLAINBODY TEXT OF THE COPIED PAGE ACROSS THE LINE) Tj ET ";
  }
  for (const bool over : {true, false}) {
    const std::string watermark = " q /Light gs /Wm Do Q ";
    cases.push_back(
        {over ? "TranslucentWatermarkOverTheCopiedPagesText" : "TranslucentWatermarkUnderTheCopiedPagesText",
         "SECRETBODY",
         two_pages("/XObject << /Wm 9 0 R >> /ExtGState << /Light << /ca 0.3 /CA 0.3 >> >>",
                   kVisible + (over ? " " + body + watermark : watermark + body),
                   shows("SECRETBODY", 100, 300) + watermark,
                   {stream(form, "BT /F1 90 Tf 0.7 0.7 -0.7 0.7 120 150 Tm (WATERMARK) Tj ET")}),
         Page1::Text,
         {},
         PictureReason::None,
         {"PLAINBODY", "WATERMARK"}});
  }
  // A secret of 0.8 points, its letters set apart so that each changes only a few pixels,
  // under a black bar of the copied page.
  LeakCase tiny = shared_form_case("TinySecretUnderABlackBar", "/Fs Do 0 g 60 395 80 10 re f " + kVisible,
                                   Page1::Picture, PictureReason::MarkedStream);
  tiny.objects[8] = stream(form, "BT /F1 0.8 Tf 5 Tc 72 400 Td (SECRETFORM) Tj ET");
  cases.push_back(tiny);
  // A secret of 0.5 points painted out: each letter, a pixel or two, goes missing beside
  // nothing that shows.
  LeakCase out = shared_form_case("TinySecretPaintedOut", "/Fs Do 1 g 60 395 80 10 re f 0 g " + kVisible,
                                  Page1::Picture, PictureReason::MarkedStream);
  out.objects[8] = stream(form, "BT /F1 0.5 Tf 5 Tc 72 400 Td (SECRETFORM) Tj ET");
  cases.push_back(out);
}

// Fonts cut by the code space of an embedded CMap, and spreads whose halves carry the other
// half's inline images, text in an order of its own, or what lies across the fold.
void add_font_spread_cases(std::vector<LeakCase>& cases) {
  // A composite font over an embedded CMap with codes of one byte and of two, whose /ToUnicode
  // maps a code only page 2 shows to SECRETCMAP.
  auto composite = [](const std::string& cmap_extra) {
    return std::vector<std::string>{
        "<< /Type /Font /Subtype /Type0 /BaseFont /Courier /Encoding 10 0 R /DescendantFonts [11 0 R] /ToUnicode "
        "12 0 R >>",
        stream("/Type /CMap /CMapName /Custom /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
               ">> " +
                   cmap_extra,
               "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 2 begincodespacerange <00> <7F> <8000> "
               "<FFFF> endcodespacerange 2 begincidrange <00> <7F> 0 <8000> <FFFF> 128 endcidrange endcmap CMapName "
               "currentdict /CMap defineresource pop end end"),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Courier /CIDSystemInfo << /Registry (Adobe) /Ordering "
        "(Identity) /Supplement 0 >> /DW 600 >>",
        stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 3 beginbfchar <41> <" +
                       utf16_hex("KEPT") + "> <8001> <" + utf16_hex("WIDE") + "> <8002> <" + utf16_hex("SECRETCMAP") +
                       "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end")};
  };
  cases.push_back({"EmbeddedCMapMapsOnlyShownCodes",
                   "SECRETCMAP",
                   two_pages("/Font << /F1 8 0 R /C0 9 0 R >>", kVisible + " BT /C0 24 Tf 72 100 Td <418001> Tj ET",
                             "BT /C0 24 Tf 72 400 Td <80024180> Tj ET", composite("")),
                   Page1::Text,
                   {},
                   PictureReason::None,
                   {"KEPT", "WIDE"}});
  // The CMap also uses a predefined one whose code space is not known here.
  cases.push_back({"EmbeddedCMapUsingAnUnknownOne",
                   "SECRETCMAP",
                   two_pages("/Font << /F1 8 0 R /C0 9 0 R >>", kVisible + " BT /C0 24 Tf 72 100 Td <418001> Tj ET",
                             "BT /C0 24 Tf 72 400 Td <80024180> Tj ET", composite("/UseCMap /UniJIS-UCS2-H")),
                   Page1::Picture,
                   {},
                   PictureReason::UnreadableContent});

  const std::string left = "/CropBox [0 0 612 792]", right = "/CropBox [612 0 1224 792]", wide = "[0 0 1224 792]";
  // Each half draws its own copy of a picture on the right half, under page 2's box, as an
  // inline image or an image XObject of the same data.
  const std::string at = "q 200 0 0 100 700 350 cm ";
  const std::string inline_plain = at + "BI /W 11 /H 1 /CS /G /BPC 8 ID SECRETIMAGE EI Q";
  const std::string inline_hex = at + "BI /W 11 /H 1 /CS /G /BPC 8 /F /AHx ID 534543524554494D414745> EI Q";
  const std::string image = stream(
      "/Type /XObject /Subtype /Image /Width 11 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "SECRETIMAGE");
  const std::string xobject = at + "/Im Do Q";
  struct ImageRow {
    const char* name;
    std::string page1, page2;
  };
  for (const ImageRow& r : {ImageRow{"InlineImageOnTheHiddenHalf", inline_plain, inline_plain},
                            ImageRow{"InlineImageCarriedImageXObjectHidden", inline_plain, xobject},
                            ImageRow{"ImageXObjectCarriedEncodedInlineImageHidden", xobject, inline_hex}}) {
    cases.push_back(
        {r.name,
         "SECRETIMAGE",
         two_pages("/XObject << /Im 9 0 R >>", kVisible + " " + r.page1, r.page2, {image}, "", left, right, wide),
         Page1::Picture,
         {},
         PictureReason::TextOutside});
  }
  // A number in pairs on the right half, each pair followed in the stream by a word of the
  // left half on another line: in the stream's order no run is three characters long, on the
  // line it is.
  const std::string interleaved =
      "BT /F1 24 Tf 700 400 Td (55) Tj -600 -200 Td (ab) Tj 640 200 Td (12) Tj -600 -200 Td (cd) Tj 640 200 Td (34) "
      "Tj -600 -200 Td (ef) Tj 640 200 Td (56) Tj ET";
  cases.push_back({"SecretInPairsInterleavedWithTheOtherHalf",
                   "55123456",
                   two_pages("", kVisible + " " + interleaved, interleaved, {}, "", left, right, wide),
                   Page1::Picture,
                   {},
                   PictureReason::TextOutside});
  // The halves overlap: what page 2's box hid lies partly inside page 1's visible box and
  // partly past it. Touching the visible box is not lying within it.
  const std::string left_wider = "/CropBox [0 0 700 792]";
  cases.push_back({"SharedFormAcrossTheFold",
                   "SECRETFOLD",
                   two_pages("/XObject << /Fs 9 0 R >>", kVisible + " /Fs Do", "/Fs Do",
                             {stream("/Type /XObject /Subtype /Form /BBox [0 0 1224 792]",
                                     "% SECRETFOLD\n0 0 1 rg 650 300 150 100 re f")},
                             "", left_wider, right, wide),
                   Page1::Picture,
                   {},
                   PictureReason::MarkedStream});
  const std::string fold_image = stream(
      "/Type /XObject /Subtype /Image /Width 10 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "SECRETFOLD");
  cases.push_back(
      {"ImageCopiesAcrossTheFold",
       "SECRETFOLD",
       two_pages("/XObject << /Ia 9 0 R /Ib 10 0 R >>", kVisible + " q 150 0 0 100 650 300 cm /Ia Do Q",
                 "q 150 0 0 100 650 300 cm /Ib Do Q", {fold_image, fold_image}, "", left_wider, right, wide),
       Page1::Picture,
       {},
       PictureReason::TextOutside});
}

std::vector<LeakCase> leak_cases() {
  std::vector<LeakCase> cases;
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
       Page1::Text,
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
       Page1::Text,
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
       Page1::Text,
       {},
       PictureReason::None,
       {"LETTERHEAD"}});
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
       Page1::Text,
       {}});
  // B: one content stream shown by both pages through different crop boxes.
  cases.push_back({"SplitSpread",
                   "SECRETSPREAD",
                   {"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 1224 792] /Resources 5 0 R >>",
                    "<< /Type /Page /Parent 2 0 R /CropBox [0 0 612 792] /Contents 6 0 R >>",
                    "<< /Type /Page /Parent 2 0 R /CropBox [612 0 1224 792] /Contents 6 0 R >>",
                    "<< /Font << /F1 7 0 R >> >>", stream("", kVisible + " " + shows("SECRETSPREAD", 700, 400)), kFont},
                   Page1::Picture,
                   {},
                   PictureReason::MarkedStream});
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
       Page1::Picture,
       {},
       PictureReason::MarkedStream});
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
                   Page1::Picture,
                   {"/QMScanMark"},
                   PictureReason::MarkedStream,
                   {},
                   "\"/Width\": 3,"});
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
       Page1::Text,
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
       Page1::Text,
       {"/OC", "/OCProperties"},
       PictureReason::None});
  // Content the copy cannot read is not carried at all: the page becomes a picture.
  cases.push_back(
      {"UnreadableContent",
       "",
       {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] /Resources 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] >>", "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>",
        "<< /Font << /F1 8 0 R >> >>", stream("", kVisible), stream("/Filter /FlateDecode", "not deflated at all"),
        kFont, stream("", shows("OTHER", 72, 400))},
       Page1::Picture,
       {},
       PictureReason::UnreadableContent});
  add_audit_cases(cases);
  add_font_cases(cases);
  add_spread_cases(cases);
  add_engine_judged_cases(cases);
  add_reached_cases(cases);
  add_unseen_text_cases(cases);
  add_layer_cases(cases);
  add_pixel_rule_cases(cases);
  add_font_spread_cases(cases);
  return cases;
}

class CopyLeaks : public ::testing::Test {
 protected:
  void SetUp() override { test::bind_pdf_engine(); }

  // Produces the document with page 2 redacted; gives the produced file.
  fs::path produce(const std::string& name, const std::string& pdf, bool redact_second = true) {
    const fs::path source = dir_ / (name + ".pdf");
    std::ofstream(source, std::ios::binary) << pdf;
    Job job;
    JobDoc doc;
    doc.path = source.string();
    if (redact_second) doc.redactions = {Redaction{1, {Rect{0.1f, 0.1f, 0.8f, 0.8f}}, "Privileged"}};
    job.docs = {doc};
    job.bates = Bates{true, "ABC", 1, 6, "", "br", 10, 18, ""};
    job.out_dir = (dir_ / ("out-" + name)).string();
    job.dpi = 100;
    auto report = produce_body(job, {});
    EXPECT_TRUE(report.ok()) << report.error();
    if (!report.ok()) return {};
    return report->files.at(0).output;
  }

  // Why the planner produces page 1 as it does, page 2 redacted as in produce().
  PictureReason plan_reason(const std::string& name, const std::string& pdf) {
    const fs::path source = dir_ / (name + "-plan.pdf");
    std::ofstream(source, std::ios::binary) << pdf;
    auto doc = pdf::open_document(source.string());
    EXPECT_TRUE(doc.ok());
    if (!doc.ok()) return PictureReason::CopyFailed;
    std::vector<PageRedactions> pages(2);
    pages[1].redacted = true;
    pages[1].boxes = {Rect{0.1f, 0.1f, 0.8f, 0.8f}};
    auto plan = plan_copies(*doc, pages);
    EXPECT_TRUE(plan.ok());
    return plan.ok() ? plan->reasons.at(0) : PictureReason::CopyFailed;
  }

  test::TempDir dir_;
};

std::string hex_of(const std::string& text, bool upper) {
  std::string out;
  char buf[4];
  for (unsigned char c : text) {
    std::snprintf(buf, sizeof buf, upper ? "%02X" : "%02x", c);
    out += buf;
  }
  return out;
}

std::string utf16(const std::string& text, bool big_endian) {
  std::string out;
  for (char c : text) {
    if (big_endian) out += '\0';
    out += c;
    if (!big_endian) out += '\0';
  }
  return out;
}

TEST_F(CopyLeaks, NothingButWhatTheCopiedPageShowsReachesTheProduction) {
  for (const LeakCase& c : leak_cases()) {
    SCOPED_TRACE(c.name);
    const std::string pdf = assemble_pdf(c.objects);
    const fs::path out = produce(c.name, pdf);
    ASSERT_FALSE(out.empty());

    const std::vector<std::string> texts = test::engine_page_texts(out);
    ASSERT_EQ(texts.size(), 2u);
    if (c.page1 == Page1::Text) {
      EXPECT_THAT(texts[0], HasSubstr("VISIBLE"));
      for (const std::string& shown : c.page1_shows) EXPECT_THAT(texts[0], HasSubstr(shown));
    } else if (c.page1 == Page1::Picture) {
      EXPECT_THAT(texts[0], Not(HasSubstr("VISIBLE")));
    }
    if (c.page1 != Page1::Any) {
      EXPECT_STREQ(picture_reason_text(plan_reason(c.name, pdf)), picture_reason_text(c.reason));
    }
    if (!c.secret.empty()) {
      for (const std::string& text : texts) EXPECT_THAT(text, Not(HasSubstr(c.secret)));
      EXPECT_THAT(test::run_output("pdftotext " + test::shell_quote(out.string()) + " -"), Not(HasSubstr(c.secret)));
      const std::string dump =
          test::run_output("qpdf --qdf --object-streams=disable " + test::shell_quote(out.string()) + " -");
      const std::string wide = utf16_hex(c.secret);
      for (const std::string& form : {c.secret, hex_of(c.secret, true), hex_of(c.secret, false), utf16(c.secret, true),
                                      utf16(c.secret, false), wide, hex_of(utf16(c.secret, true), false)}) {
        EXPECT_THAT(dump, Not(HasSubstr(form)));
      }
    }
    const std::string json = test::run_output("qpdf --json " + test::shell_quote(out.string()));
    for (const std::string& key : c.forbidden_keys) EXPECT_THAT(json, Not(HasSubstr("\"" + key + "\""))) << key;
    if (!c.absent_json.empty()) {
      EXPECT_THAT(json, Not(HasSubstr(c.absent_json)));
    }
  }
}

// E: a page that inherits its resources and has a printable annotation keeps its text.
TEST_F(CopyLeaks, InheritedResourcesSurviveFlattening) {
  const std::string pdf = assemble_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
       "/XObject << /Body 8 0 R >> >> >>",
       "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [6 0 R] >>",
       stream("", "/Body Do " + shows("PLAIN", 72, 600)), kFont,
       "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /F 4 /AP << /N 7 0 R >> >>",
       stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f"),
       stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>", kVisible)});
  const fs::path out = produce("inherited", pdf, false);
  ASSERT_FALSE(out.empty());
  const std::vector<std::string> texts = test::engine_page_texts(out);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_THAT(texts[0], HasSubstr("VISIBLE"));
  EXPECT_THAT(texts[0], HasSubstr("PLAIN"));
}

// Pages drawing the same fonts and letterhead are copied with them written once.
TEST_F(CopyLeaks, SharedObjectsAreWrittenOnce) {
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
  auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = dump.find(needle); at != std::string::npos; at = dump.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("/BaseFont /Courier"), 1u);
  EXPECT_EQ(count("(LETTERHEAD)"), 1u);
  const std::vector<std::string> texts = test::engine_page_texts(out);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_THAT(texts[2], HasSubstr("LETTERHEAD"));
  EXPECT_THAT(texts[2], HasSubstr("THREE"));
}

}  // namespace
}  // namespace qm::copy

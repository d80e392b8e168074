/*
 * Builds PDF fixture files for the tests in two ways. write_text_pdf drives the engine: it binds
 * it, creates a document, places each TextLine as a text object whose UTF-8 is turned into UTF-16,
 * and saves through a byte callback into a file. The other builders return raw PDF text from
 * object strings given to assemble_pdf. Their cross-references (2 0 R is the second entry, and so
 * on) follow the list order, so inserting or reordering an entry breaks every reference.
 */
#include "pdf_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pdf/pdfium_binding.h"

namespace qm::test {

namespace {

// Turns UTF-8 into UTF-16, taking each character's length from its lead byte alone and its
// continuation bytes as they are, so the input must be well-formed UTF-8. Example: U+4E2D (E4 B8
// AD) becomes one unit.
std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      len = 3;
    } else {
      cp = c & 0x07;
      len = 4;
    }
    // Each continuation byte adds its low six bits below those already gathered.
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    // Code points above the Basic Multilingual Plane go out as a surrogate pair: 0x1F600 less
    // 0x10000 is 0xF600, whose high ten bits 0x3D give 0xD83D and whose low ten bits 0x200 give
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// A letter-size page under object 2 with empty resources; extra goes just before the closing >>.
std::string page_object(const std::string& extra) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> " + extra + ">>";
}

// /Length counts only the data bytes; the newline before endstream is the end-of-line marker PDF
// allows there, not part of the stream.
std::string stream_object(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace

void bind_engine() {
  auto bound = pdf::init(std::nullopt);
  ASSERT_TRUE(bound.ok()) << bound.error();
}

// A failed ASSERT inside this helper returns from the helper only, so the caller keeps running
// after it; the test is still marked failed.
void write_text_pdf(const std::filesystem::path& path, const std::vector<TestPage>& pages) {
  bind_engine();
  const pdf::Engine& eng = pdf::engine();
  auto doc = pdf::EngineDocument::create();
  ASSERT_TRUE(doc.ok()) << doc.error();
  for (const TestPage& layout : pages) {
    auto page = doc->append_page(layout.width, layout.height);
    ASSERT_TRUE(page.ok()) << page.error();
    for (const TextLine& line : layout.lines) {
      auto font = doc->load_standard_font(line.font);
      ASSERT_TRUE(font.ok()) << font.error();
      pdf::FPDF_PAGEOBJECT object = eng.FPDFPageObj_CreateTextObj(doc->handle(), *font, line.size);
      ASSERT_NE(object, nullptr);
      std::u16string text = utf16(line.text);
      ASSERT_TRUE(eng.FPDFText_SetText(object, reinterpret_cast<pdf::FPDF_WIDESTRING>(text.c_str())));
      // A pure translation matrix, placing the text origin on the line's baseline at (x, y) in
      // page space.
      eng.FPDFPageObj_Transform(object, 1, 0, 0, 1, line.x, line.y);
      page->insert_object(object);
    }
  }
  std::ofstream out(path, std::ios::binary);
  auto saved = doc->save_copy([&](const std::uint8_t* data, std::size_t size) -> Result<void> {
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return {};
  });
  ASSERT_TRUE(saved.ok()) << saved.error();
  // Closing flushes the stream; checking afterwards catches write errors that only show up on that
  // flush.
  out.close();
  ASSERT_TRUE(out);
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  ASSERT_TRUE(out) << path;
}

// std::system gives 0 only when the shell ran the command and the command exited with 0.
void run_tool(const std::string& command) {
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << command;
}

// Object 4 is the page's content stream and object 5 the font it names /F1.
std::string content_stream_pdf(const std::string& content) {
  return assemble_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      stream_object("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

// The widget is both the field and its annotation; NeedAppearances with no /AP leaves drawing to
// form filling, /MK /BG [1 0 0] gives the red background and /F 4 sets the Print flag.
std::string form_field_pdf() {
  return assemble_pdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true "
      "/DR << /Font << /Helv 5 0 R >> >> /DA (/Helv 12 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      page_object("/Annots [4 0 R] "),
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (WWWWWWWW) /DA (/Helv 36 Tf 0 g) "
      "/Rect [100 600 400 650] /P 3 0 R /F 4 /MK << /BG [1 0 0] >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

// The form's BBox is the size of the annotation's /Rect, so the blue fill maps onto the rectangle
// without scaling.
std::string annotation_pdf() {
  const std::string appearance = "0 0 1 rg 0 0 200 50 re f";
  return assemble_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      page_object("/Annots [4 0 R] "),
      "<< /Type /Annot /Subtype /Square /Rect [100 600 300 650] /F 4 /AP << /N 5 0 R >> >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 200 50]", appearance),
  });
}

}  // namespace qm::test

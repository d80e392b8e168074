/*
 * Builds the source PDFs for the production tests and reads produced PDFs back through PDFium,
 * qpdf and pdftotext. build_pdf walks a FixtureDocument page by page and adds objects to a
 * Builder, which numbers them in the order they are reserved. Objects that must be referred to
 * before their body is known are reserved first and set later. The read-back helpers open a file
 * and collect per-page text, annotation counts, qpdf's JSON or word boxes. When a step fails they
 * record a test failure and return what they have gathered so far.
 */
#include "produce_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

#include "pdf/engine_document.h"
#include "pdf/pdfium_binding.h"
#include "support/raw_pdf.h"

namespace qm::test {

namespace {

// Object numbers are 1-based positions in objects_: reserve appends an empty body and returns its
// number, so the first object reserved is 1.
class Builder {
 public:
  int reserve() {
    objects_.emplace_back();
    return static_cast<int>(objects_.size());
  }
  // number must come from reserve or add, since it indexes objects_ at number - 1 without a range
  // check.
  void set(int number, std::string body) { objects_[number - 1] = std::move(body); }
  int add(std::string body) {
    int n = reserve();
    set(n, std::move(body));
    return n;
  }
  int add_stream(const std::string& dict, const std::string& data) { return add(pdf_stream(dict, data)); }
  // build_pdf passes 0 for info when it added no information dictionary.
  std::string finish(int root, int info) const { return assemble_pdf(objects_, root, info); }

 private:
  std::vector<std::string> objects_;
};

// An indirect reference with generation 0: ref(12) is "12 0 R".
std::string ref(int n) { return std::to_string(n) + " 0 R"; }

// %g keeps at most six significant digits and drops trailing zeros: 612 gives "612", 40.5 gives
// "40.5" and 700.25 gives "700.25".
std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

// ASSERT_TRUE returns only from this function, so a failed bind is recorded as a fatal failure and
// the caller goes on unless it checks for one.
void bind_pdf_engine() {
  auto bound = pdf::init(std::nullopt);
  ASSERT_TRUE(bound.ok()) << bound.error();
}

std::string build_pdf(const FixtureDocument& doc) {
  Builder b;
  // The catalog and the page tree are reserved first so that each page can name its parent before
  // the list of kids exists. Both are set at the end.
  const int catalog = b.reserve();
  const int pages = b.reserve();
  // One Helvetica font object serves as /F1 on every page.
  const int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::vector<int> kids;
  std::vector<int> fields;
  for (const FixturePage& page : doc.pages) {
    std::string content;
    // line.text goes into a PDF literal string as it is, so it must hold no unbalanced parenthesis
    // or backslash.
    for (const FixtureLine& line : page.lines) {
      content +=
          "BT /F1 " + fmt(line.size) + " Tf " + fmt(line.x) + " " + fmt(line.y) + " Td (" + line.text + ") Tj ET\n";
    }
    const int contents = b.add_stream("", content);
    // The page's own number is reserved before its body so that the widget can point back to it
    // through /P.
    const int page_number = b.reserve();
    std::vector<int> annots;
    if (page.annotations) {
      // The Square annotation has a blue filled appearance stream, while the Text note has none,
      // only its Contents.
      const int ap = b.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 50]", "0 0 1 rg 0 0 200 50 re f");
      annots.push_back(
          b.add("<< /Type /Annot /Subtype /Square /Rect [100 600 300 650] /F 4 /Contents "
                "(ANNOTSECRET square) /AP << /N " +
                ref(ap) + " >> >>"));
      annots.push_back(
          b.add("<< /Type /Annot /Subtype /Text /Rect [400 600 420 620] /Contents (NOTESECRET "
                "comment) /Open true >>"));
    }
    // The widget is both a page annotation and an AcroForm field, so it goes into both lists.
    if (page.form_field) {
      const int ap = b.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 50]", "1 0 0 rg 0 0 200 50 re f");
      const int field = b.add(
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /V (FIELDSECRET value) "
          "/Rect [100 500 300 550] /P " +
          ref(page_number) + " /F 4 /AP << /N " + ref(ap) + " >> >>");
      annots.push_back(field);
      fields.push_back(field);
    }
    std::string dict = "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + fmt(page.width) + " " +
                       fmt(page.height) + "] /Contents " + ref(contents) + " /Resources << /Font << /F1 " + ref(font) +
                       " >> >>";
    // /Rotate is written only when it is not zero, and /CropBox only when one is given.
    if (page.rotate != 0) dict += " /Rotate " + std::to_string(page.rotate);
    if (!page.crop_box.empty()) dict += " /CropBox [" + page.crop_box + "]";
    // Page-level XMP metadata and an open action script, both hung on the page dictionary.
    if (page.page_data) {
      const int xmp = b.add_stream("/Type /Metadata /Subtype /XML",
                                   "<x:xmpmeta xmlns:x='adobe:ns:meta/'>PAGEXMPSECRET</x:xmpmeta>");
      const int js = b.add("<< /S /JavaScript /JS (app.alert\\('PAGEJSSECRET'\\);) >>");
      dict += " /Metadata " + ref(xmp) + " /AA << /O " + ref(js) + " >>";
    }
    if (!annots.empty()) {
      dict += " /Annots [";
      for (int a : annots) dict += " " + ref(a);
      dict += " ]";
    }
    b.set(page_number, dict + " >>");
    kids.push_back(page_number);
  }
  std::string kid_list;
  for (int k : kids) kid_list += " " + ref(k);
  // /Count is the number of kids, one per fixture page.
  b.set(pages, "<< /Type /Pages /Kids [" + kid_list + " ] /Count " + std::to_string(kids.size()) + " >>");

  std::string catalog_dict = "<< /Type /Catalog /Pages " + ref(pages);
  if (!fields.empty()) {
    catalog_dict += " /AcroForm << /Fields [";
    for (int f : fields) catalog_dict += " " + ref(f);
    catalog_dict += " ] >>";
  }
  // 0 stands for no information dictionary.
  int info = 0;
  if (doc.document_data) {
    info = b.add("<< /Title (INFOSECRET title) /Author (INFOSECRET author) /Subject (INFOSECRET) >>");
    const int xmp =
        b.add_stream("/Type /Metadata /Subtype /XML",
                     "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                     "XMPSECRET</x:xmpmeta><?xpacket end='w'?>");
    // The outline root is reserved before its single item so that the item can name it as /Parent.
    // The item's destination is kids.front(), so document_data needs at least one page.
    const int outline = b.reserve();
    const int item =
        b.add("<< /Title (OUTLINESECRET) /Parent " + ref(outline) + " /Dest [" + ref(kids.front()) + " /Fit] >>");
    b.set(outline, "<< /Type /Outlines /First " + ref(item) + " /Last " + ref(item) + " /Count 1 >>");
    const int file = b.add_stream("/Type /EmbeddedFile", "ATTACHSECRET contents");
    const int spec = b.add("<< /Type /Filespec /F (secret.txt) /UF (secret.txt) /EF << /F " + ref(file) + " >> >>");
    // One script object serves both as the named JavaScript "init" and as the catalog's
    // /OpenAction.
    const int js = b.add("<< /S /JavaScript /JS (app.alert\\('JSSECRET'\\);) >>");
    catalog_dict += " /Metadata " + ref(xmp) + " /Outlines " + ref(outline) +
                    " /Names << /EmbeddedFiles << /Names [(secret.txt) " + ref(spec) +
                    "] >> /JavaScript << /Names [(init) " + ref(js) + "] >> >> /OpenAction " + ref(js);
  }
  b.set(catalog, catalog_dict + " >>");
  return b.finish(catalog, info);
}

// Closing before the check makes a failed write or flush show in the stream state that ASSERT_TRUE
// tests.
void write_pdf(const std::filesystem::path& path, const FixtureDocument& doc) {
  std::ofstream out(path, std::ios::binary);
  out << build_pdf(doc);
  out.close();
  ASSERT_TRUE(out) << path;
}

// The text counts pages from 1: text_document(2, "A") gives "A page 1" and "A page 2", each at
// (72, 700) in 24 pt.
FixtureDocument text_document(int pages, const std::string& word) {
  FixtureDocument doc;
  for (int i = 1; i <= pages; ++i) {
    FixturePage page;
    page.lines.push_back({word + " page " + std::to_string(i), 72, 700, 24});
    doc.pages.push_back(page);
  }
  return doc;
}

// Wraps the text in single quotes for a POSIX shell. Each quote inside becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Reads the command's whole standard output until the pipe ends. pclose returns the wait status,
// so 0 means a normal exit with code 0.
std::string run_output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return output;
}

// Characters outside ASCII become '?', so callers can compare only ASCII text exactly. A page that
// fails to load ends the loop, and the texts of the earlier pages are returned.
std::vector<std::string> engine_page_texts(const std::filesystem::path& path) {
  std::vector<std::string> texts;
  auto doc = pdf::open_document(path.string());
  if (!doc.ok()) {
    ADD_FAILURE() << doc.error();
    return texts;
  }
  const pdf::Engine& eng = pdf::engine();
  for (int i = 0; i < doc->page_count(); ++i) {
    auto page = pdf::load_page(*doc, i);
    if (!page.ok()) {
      ADD_FAILURE() << page.error();
      return texts;
    }
    // Each text page is opened from the loaded page's handle and closed within the same iteration.
    pdf::FPDF_TEXTPAGE text_page = eng.FPDFText_LoadPage(page->handle());
    std::string text;
    int n = eng.FPDFText_CountChars(text_page);
    for (int k = 0; k < n; ++k) {
      unsigned int c = eng.FPDFText_GetUnicode(text_page, k);
      text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    eng.FPDFText_ClosePage(text_page);
    texts.push_back(text);
  }
  return texts;
}

// Returns one count per page, in page order, and stops at the first page that fails to load.
std::vector<int> engine_annotation_counts(const std::filesystem::path& path) {
  std::vector<int> counts;
  auto doc = pdf::open_document(path.string());
  if (!doc.ok()) {
    ADD_FAILURE() << doc.error();
    return counts;
  }
  for (int i = 0; i < doc->page_count(); ++i) {
    auto page = pdf::load_page(*doc, i);
    if (!page.ok()) {
      ADD_FAILURE() << page.error();
      return counts;
    }
    counts.push_back(pdf::engine().FPDFPage_GetAnnotCount(page->handle()));
  }
  return counts;
}

json::Value qpdf_json(const std::filesystem::path& pdf) {
  // Runs qpdf's JSON output in version 2 on the quoted path.
  std::string text = run_output("qpdf --json=2 " + shell_quote(pdf.string()));
  return json::Value::parse(text);
}

// pdftotext writes an HTML page with one <word> element per word. The regex takes the element's
// four box attributes and its text. Entities in the text, such as &amp;, stay as written.
std::vector<BoxWord> bbox_words(const std::filesystem::path& pdf, int page) {
  std::string html = run_output("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                shell_quote(pdf.string()) + " -");
  std::vector<BoxWord> words;
  std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // The fields are filled in BoxWord's order: text, then x_min, y_min, x_max and y_max from the
    // four captured numbers.
    words.push_back(
        {m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()), std::stod(m[4].str())});
  }
  return words;
}

}  // namespace qm::test

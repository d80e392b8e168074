#pragma once
// Source PDFs for the production tests, assembled object by object so that each holds
// exactly the text, annotations, form fields and document-level data a test looks for.

#include <filesystem>
#include <string>
#include <vector>

#include "core/json_read.h"
#include "support/test_support.h"

namespace qm::test {

// Binds the PDF engine once for the test program.
void bind_pdf_engine();

struct FixtureLine {
  std::string text;  // ASCII
  double x = 72;
  double y = 700;  // baseline in page space
  double size = 24;
};

struct FixturePage {
  double width = 612;
  double height = 792;
  int rotate = 0;
  std::string crop_box;  // "x0 y0 x1 y1" in page space; none when empty
  std::vector<FixtureLine> lines;
  bool annotations = false;  // a Square annotation with a filled appearance and a Text note
  bool form_field = false;   // a text field widget with a filled appearance
  bool page_data = false;    // page-level XMP metadata and a page-open script
};

struct FixtureDocument {
  std::vector<FixturePage> pages;
  // An information dictionary, XMP metadata, an outline, an attached file and JavaScript.
  bool document_data = false;
};

std::string build_pdf(const FixtureDocument& doc);
void write_pdf(const std::filesystem::path& path, const FixtureDocument& doc);

// Pages of plain text, one line each, "<word> page <n>".
FixtureDocument text_document(int pages, const std::string& word);

// Output of a shell command; fails the test when it does not exit with 0.
std::string run_output(const std::string& command);
std::string shell_quote(const std::string& text);

// All text of every page as PDFium extracts it.
std::vector<std::string> engine_page_texts(const std::filesystem::path& pdf);
// Annotation count of every page as PDFium reports it.
std::vector<int> engine_annotation_counts(const std::filesystem::path& pdf);

// qpdf's JSON description of a file.
json::Value qpdf_json(const std::filesystem::path& pdf);

// Words found by `pdftotext -bbox` on one 1-based page: text and box in points, top left
// origin of the displayed page.
struct BoxWord {
  std::string text;
  double x_min, y_min, x_max, y_max;
};
std::vector<BoxWord> bbox_words(const std::filesystem::path& pdf, int page);

}  // namespace qm::test

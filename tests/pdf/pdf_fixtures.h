#pragma once
// PDF files made by the tests: through the engine's own document creation, hand-assembled
// objects for features the engine cannot create (forms, annotations), and qpdf variants.

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/engine_document.h"
#include "support/raw_pdf.h"
#include "support/test_support.h"

namespace qm::test {

// Binds the PDF engine once for the test program.
void bind_engine();

struct TextLine {
  std::string text;  // UTF-8; the standard fonts write characters outside WinAnsi as 0xFF
  double x = 72;
  double y = 720;  // baseline, PDF page space
  std::string font = "Helvetica";
  float size = 12;
};

struct TestPage {
  double width = 612;
  double height = 792;
  std::vector<TextLine> lines;
};

// Writes a document of these pages through the engine.
void write_text_pdf(const std::filesystem::path& path, const std::vector<TestPage>& pages);

void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// Runs a shell command; fails the test when it does not exit with 0.
void run_tool(const std::string& command);

// One US-letter page whose content stream is `content`, with Helvetica in WinAnsi encoding
// as font /F1 (so byte 0xA0 is a non-breaking space).
std::string content_stream_pdf(const std::string& content);

// One US-letter page holding a text field at (100, 600)-(400, 650) in page space with a red
// background and black text, and no appearance stream: only the form-fill environment draws
// it.
std::string form_field_pdf();
// One US-letter page without content holding a Square annotation whose appearance fills
// (100, 600)-(300, 650) in blue.
std::string annotation_pdf();

}  // namespace qm::test

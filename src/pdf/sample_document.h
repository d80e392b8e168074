#pragma once
// The built-in, entirely fictional sample document that shows a new user the detection at
// work: every detection kind has a value of its own to find.

#include <string>
#include <vector>

#include "core/result.h"

namespace qm::pdf {

constexpr const char* kSampleFileName = "Quillmark sample.pdf";

struct SamplePage {
  double width;
  double height;
  std::vector<std::string> slots;  // one line each; an empty slot keeps its place
};

// The two pages, in order.
const std::vector<SamplePage>& sample_pages();

// The baseline of slot `index` on a page `height` points high: 72 pt below the top for slot
// 0, then one line every 22 pt.
double sample_baseline(double height, int index);

// Builds the document, writes it over the temporary folder's "Quillmark sample.pdf" and
// answers that path as text. Calls never write the file at the same time.
Result<std::string> sample_pdf_body();

}  // namespace qm::pdf

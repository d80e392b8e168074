// What judging copied pages by the engine's pixels costs, on documents whose pages all share
// one object that boxes cross: a 352-page document with a 30 % watermark form on every page
// and a box on every tenth page (over the watermark's letters, or in the top margin), a
// 1,300-page manual whose headers fade through one shared soft mask with a box on every third
// page across it, and the corpus book with its last page redacted (the planner alone).
// Goals: every page without a box stays text in the first two; the crossing watermark job at
// most 2 x the missing one; the manual's plan well under a second per hundred pages; the
// book's plan at most 1.5 x what it cost before the engine judged.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_document.h"
#include "copy/copied_pages.h"
#include "pdf/engine_document.h"
#include "produce/production.h"
#include "support/raw_pdf.h"

namespace {

namespace fs = std::filesystem;
using namespace qm;

std::string body_text(int page) {
  std::string out = "BT /F1 11 Tf 72 720 Td 14 TL";
  for (int line = 0; line < 40; ++line) {
    out += " (Page " + std::to_string(page + 1) + " line " + std::to_string(line + 1) +
           ": the quick brown fox jumps over the lazy dog) '";
  }
  return out + " ET";
}

// Pages of body text over one resources dictionary (object 3) that all draw `shared` (after
// their text); `extra_objects` follow from object 5, the pages from object 5 + their count.
std::string shared_object_document(int pages, const std::string& resources, const std::string& shared,
                                   const std::vector<std::string>& extra_objects) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", resources,
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  objects.insert(objects.end(), extra_objects.begin(), extra_objects.end());
  const int first_page = static_cast<int>(objects.size()) + 1;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(first_page + 2 * i) + " 0 R ";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " /MediaBox [0 0 612 792] >>";
  for (int i = 0; i < pages; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " +
                      std::to_string(first_page + 2 * i + 1) + " 0 R >>");
    objects.push_back(test::pdf_stream("", body_text(i) + " " + shared));
  }
  return test::assemble_pdf(objects);
}

struct Folder {
  bench::ScratchFolder folder{"copy-judge-bench"};
  Folder() { bench::bind_engine(); }
  fs::path write(const std::string& name, const std::string& pdf) const {
    const fs::path path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << pdf;
    return path;
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

const fs::path& watermark_book() {
  static const fs::path path = folder().write(
      "watermark.pdf",
      shared_object_document(352,
                             "<< /Font << /F1 4 0 R >> /XObject << /Wm 5 0 R >> /ExtGState << /Light << /ca 0.3 /CA "
                             "0.3 >> >> >>",
                             "q /Light gs /Wm Do Q",
                             {test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font "
                                               "<< /F1 4 0 R >> >>",
                                               "0.6 0 0 rg BT /F1 90 Tf 0.7071 0.7071 -0.7071 0.7071 110 140 Tm "
                                               "(CONFIDENTIAL) Tj ET")}));
  return path;
}

const fs::path& fading_manual() {
  static const fs::path path = folder().write(
      "fadings.pdf",
      shared_object_document(
          1300,
          "<< /Font << /F1 4 0 R >> /XObject << /Head 5 0 R >> /ExtGState << /Fade << /SMask << /S /Luminosity /G 6 0 "
          "R >> >> >> >>",
          "q /Fade gs /Head Do Q",
          {test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 740 612 792] /Resources << /Font << /F1 4 0 R "
                            ">> >>",
                            "0 0.3 0.6 rg 0 740 612 52 re f 1 g BT /F1 24 Tf 72 755 Td (Reference Manual) Tj ET"),
           test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 740 612 792] /Group << /S /Transparency /CS "
                            "/DeviceGray >> /Resources << /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceGray "
                            "/Coords [0 0 612 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> "
                            ">> >>",
                            "/Sh sh")}));
  return path;
}

std::vector<Redaction> every(int step, int pages, Rect box) {
  std::vector<Redaction> out;
  for (int i = step - 1; i < pages; i += step)
    out.push_back(Redaction{static_cast<std::uint16_t>(i), {box}, "Private"});
  return out;
}

// Pages without a box that the plan makes pictures.
double pictures_of(const fs::path& pdf, const std::vector<Redaction>& redactions) {
  auto doc = pdf::open_document(pdf.string());
  if (!doc.ok()) return -1;
  std::vector<copy::PageRedactions> pages(static_cast<std::size_t>(doc->page_count()));
  for (const Redaction& r : redactions) {
    pages[r.page].redacted = true;
    pages[r.page].boxes = r.rects;
  }
  auto plan = copy::plan_copies(*doc, pages);
  if (!plan.ok()) return -1;
  double count = 0;
  for (std::size_t i = 0; i < plan->reasons.size(); ++i) count += plan->pictured(i) ? 1 : 0;
  return count;
}

// Arg 0: the boxes lie in the top margin, away from the watermark; 1: across its letters.
void BM_ProduceWatermarkedBook(benchmark::State& state) {
  const Rect box = state.range(0) ? Rect{0.35f, 0.45f, 0.3f, 0.08f} : Rect{0.1f, 0.02f, 0.3f, 0.03f};
  Job job;
  JobDoc doc;
  doc.path = watermark_book().string();
  doc.redactions = every(10, 352, box);
  job.docs = {doc};
  job.bates = Bates{true, "QM", 1, 6, "", "br", 10, 18, ""};
  job.out_dir = (folder().folder.path() / "out").string();
  job.dpi = 100;
  for (auto _ : state) {
    auto report = produce::produce_body(job, {});
    if (!report.ok()) state.SkipWithError(report.error().c_str());
  }
  state.counters["pictures_without_box"] = pictures_of(watermark_book(), doc.redactions);
}
BENCHMARK(BM_ProduceWatermarkedBook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PlanFadingManual(benchmark::State& state) {
  const std::vector<Redaction> redactions = every(3, 1300, Rect{0.05f, 0.02f, 0.5f, 0.05f});
  double pictures = 0;
  for (auto _ : state) pictures = pictures_of(fading_manual(), redactions);
  state.counters["pictures_without_box"] = pictures;
}
BENCHMARK(BM_PlanFadingManual)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PlanBookLastPageRedacted(benchmark::State& state) {
  const fs::path book = fs::path(QM_CORPUS_DIR) / "pdfjs-freeculture.pdf";
  auto doc = pdf::open_document(book.string());
  if (!doc.ok()) {
    state.SkipWithError(doc.error().c_str());
    return;
  }
  std::vector<copy::PageRedactions> pages(static_cast<std::size_t>(doc->page_count()));
  pages.back().redacted = true;
  pages.back().boxes = {Rect{0.3f, 0.4f, 0.4f, 0.1f}};
  for (auto _ : state) {
    auto plan = copy::plan_copies(*doc, pages);
    if (!plan.ok()) state.SkipWithError(plan.error().c_str());
  }
}
BENCHMARK(BM_PlanBookLastPageRedacted)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// The corpus book (352 pages, embedded fonts) Bates-stamped with no redactions, against what a
// scripting user does: `qpdf --overlay` of a generated sheet of stamps. Compare the real times
// of one iteration each and the sizes in the counters; goal: BM_ProduceBook at most 6 x
// BM_QpdfOverlay, and its output at most 1.3 x the source.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_document.h"
#include "pdf/engine_document.h"
#include "produce/production.h"
#include "support/raw_pdf.h"

namespace {

namespace fs = std::filesystem;
using namespace qm;

struct BookFixture {
  bench::ScratchFolder folder{"copy-bench"};
  fs::path root = folder.path();
  fs::path book = fs::path(QM_CORPUS_DIR) / "pdfjs-freeculture.pdf";
  fs::path stamps = root / "stamps.pdf";
  double source_bytes = 0;

  // One page of the book's size per page, with its Bates label in the bottom-right corner.
  BookFixture() {
    bench::bind_engine();
    source_bytes = static_cast<double>(fs::file_size(book));
    auto doc = pdf::open_document(book.string());
    if (!doc.ok()) std::abort();
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int i = 0; i < doc->page_count(); ++i) {
      auto page = pdf::load_page(*doc, i);
      if (!page.ok()) std::abort();
      char text[160];
      std::snprintf(text, sizeof text, "BT /F1 10 Tf %.2f 18 Td (QM%06d) Tj ET", page->width() - 80, i + 1);
      const std::string content = text;
      objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      char box[200];
      std::snprintf(box, sizeof box,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] /Resources << /Font << /F1 3 0 R >> >> "
                    "/Contents %zu 0 R >>",
                    page->width(), page->height(), objects.size());
      objects.push_back(box);
      kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(doc->page_count()) + " >>";
    std::ofstream(stamps, std::ios::binary) << test::assemble_pdf(objects);
  }

  Job job() const {
    Job j;
    JobDoc doc;
    doc.path = book.string();
    j.docs.push_back(doc);
    j.bates = Bates{true, "QM", 1, 6, "", "br", 10, 18, ""};
    j.out_dir = (root / "out").string();
    j.dpi = 200;
    return j;
  }
};

BookFixture& fixture() {
  static BookFixture f;
  return f;
}

void BM_ProduceBook(benchmark::State& state) {
  const Job job = fixture().job();
  double output_bytes = 0;
  for (auto _ : state) {
    auto report = produce::produce_body(job, {});
    if (!report.ok()) {
      state.SkipWithError(report.error().c_str());
      break;
    }
    output_bytes = static_cast<double>(fs::file_size(report->files.at(0).output));
  }
  state.counters["source_bytes"] = fixture().source_bytes;
  state.counters["output_bytes"] = output_bytes;
  state.counters["size_ratio"] = output_bytes / fixture().source_bytes;
}
BENCHMARK(BM_ProduceBook)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_QpdfOverlay(benchmark::State& state) {
  const fs::path out = fixture().root / "overlaid.pdf";
  const std::string command =
      "qpdf '" + fixture().book.string() + "' --overlay '" + fixture().stamps.string() + "' -- '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("qpdf --overlay failed");
  }
  state.counters["output_bytes"] = fs::exists(out) ? static_cast<double>(fs::file_size(out)) : 0;
}
BENCHMARK(BM_QpdfOverlay)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// The corpus book (352 pages, embedded fonts) Bates-stamped with no redactions, against what a
// scripting user does: `qpdf --overlay` of a generated sheet of stamps. Compare the real times
// of one iteration each and the sizes in the counters; goal: BM_ProduceBook at most 6 x
// BM_QpdfOverlay, and its output at most 1.3 x the source.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_document.h"
#include "produce/production.h"

namespace {

namespace fs = std::filesystem;
using namespace qm;

struct BookFixture {
  bench::ScratchFolder folder{"copy-bench"};
  fs::path root = folder.path();
  fs::path book = fs::path(QM_CORPUS_DIR) / "pdfjs-freeculture.pdf";
  fs::path stamps = root / "stamps.pdf";
  double source_bytes = 0;

  BookFixture() {
    bench::bind_engine();
    source_bytes = static_cast<double>(fs::file_size(book));
    bench::write_stamp_sheet(book, stamps);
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

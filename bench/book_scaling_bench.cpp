// The corpus book Bates-stamped with no redactions at half, once and twice its 352 pages (made
// with `qpdf --pages`), against `qpdf --overlay` of a stamp sheet of the same pages. A page
// must cost the same whatever the document's length; goal: the ms_per_page counters of the
// three BM_ProduceBookPages runs within 1.3 x of each other, and each run at most 6 x the
// BM_QpdfOverlayPages run of the same length.
//
// BM_ProduceHalfBurnedBook produces the book with a redaction box on every second page (those
// pages are burned in as pictures) at half, once, twice and four times its length. Goals: the
// ms_per_page counters within 1.3 x of each other, and the peak_mib counter of the 1,408-page
// run at most 1.5 x that of the 176-page one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_document.h"
#include "produce/production.h"

namespace {

namespace fs = std::filesystem;
using namespace qm;

constexpr int kBookPages = 352;

struct ScalingFixture {
  bench::ScratchFolder folder{"book-scaling"};
  fs::path root = folder.path();
  fs::path book = fs::path(QM_CORPUS_DIR) / "pdfjs-freeculture.pdf";
  std::map<int, fs::path> books;   // by page count
  std::map<int, fs::path> sheets;  // the stamp sheet of each

  ScalingFixture() {
    bench::bind_engine();
    const std::string b = "'" + book.string() + "'";
    const std::map<int, std::string> pages = {{kBookPages / 2, b + " 1-" + std::to_string(kBookPages / 2)},
                                              {kBookPages, b},
                                              {kBookPages * 2, b + " " + b},
                                              {kBookPages * 4, b + " " + b + " " + b + " " + b}};
    for (const auto& [count, selection] : pages) {
      const fs::path out = root / ("book-" + std::to_string(count) + ".pdf");
      const std::string command = "qpdf --empty --pages " + selection + " -- '" + out.string() + "'";
      if (std::system(command.c_str()) != 0) std::abort();
      books[count] = out;
      sheets[count] = root / ("stamps-" + std::to_string(count) + ".pdf");
      bench::write_stamp_sheet(out, sheets[count]);
    }
  }

  // Stamped; with `burn_every_second`, a box on every second page from the first.
  Job job(int pages, bool burn_every_second = false) const {
    Job j;
    JobDoc doc;
    doc.path = books.at(pages).string();
    for (int p = 0; burn_every_second && p < pages; p += 2) {
      doc.redactions.push_back(Redaction{static_cast<std::uint16_t>(p), {Rect{0.1f, 0.2f, 0.6f, 0.05f}}, "Privileged"});
    }
    j.docs.push_back(doc);
    j.bates = Bates{true, "QM", 1, 6, "", "br", 10, 18, ""};
    j.out_dir = (root / "out").string();
    j.dpi = 200;
    return j;
  }
};

ScalingFixture& fixture() {
  static ScalingFixture f;
  return f;
}

// The book at half, once and twice its length, each produced once.
void book_sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(kBookPages / 2)->Arg(kBookPages)->Arg(kBookPages * 2)->Unit(benchmark::kMillisecond)->Iterations(1);
  bench->UseRealTime();
}

void BM_ProduceBookPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const Job job = fixture().job(pages);
  double seconds = 0;
  double output_bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto report = produce::produce_body(job, {});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!report.ok()) {
      state.SkipWithError(report.error().c_str());
      break;
    }
    output_bytes = static_cast<double>(fs::file_size(report->files.at(0).output));
  }
  state.counters["ms_per_page"] = seconds * 1000 / static_cast<double>(state.iterations()) / pages;
  state.counters["size_ratio"] = output_bytes / static_cast<double>(fs::file_size(fixture().books.at(pages)));
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_ProduceBookPages)->Apply(book_sizes);

void BM_ProduceHalfBurnedBook(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const Job job = fixture().job(pages, true);
  double seconds = 0;
  double peak = 0;
  for (auto _ : state) {
    bench::reset_peak_memory();
    const auto start = std::chrono::steady_clock::now();
    auto report = produce::produce_body(job, {});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, bench::peak_memory_mib());
    if (!report.ok()) {
      state.SkipWithError(report.error().c_str());
      break;
    }
    fs::remove(report->files.at(0).output);
  }
  state.counters["ms_per_page"] = seconds * 1000 / static_cast<double>(state.iterations()) / pages;
  state.counters["peak_mib"] = peak;
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_ProduceHalfBurnedBook)
    ->Arg(kBookPages / 2)
    ->Arg(kBookPages)
    ->Arg(kBookPages * 2)
    ->Arg(kBookPages * 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_QpdfOverlayPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const fs::path out = fixture().root / "overlaid.pdf";
  const std::string command = "qpdf '" + fixture().books.at(pages).string() + "' --overlay '" +
                              fixture().sheets.at(pages).string() + "' -- '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("qpdf --overlay failed");
  }
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_QpdfOverlayPages)->Apply(book_sizes);

}  // namespace

// A production of a 200-page dense US-letter document, every other page redacted, at 200 dpi
// with Bates stamps and a legend, against (a) the bare render and JPEG encode of the redacted
// pages, (b) the render alone, which is what the engine's one lock allows at best, and (c) a
// pdftoppm + img2pdf rebuild of the same document as a user would script it. Compare the
// real times (one iteration each):
//   lock ceiling = BM_BareRender + BM_ProduceCopiesOnly / 2 (the copied half);
//   goal: ceiling / BM_Produce/2 >= 0.8, and BM_PdftoppmImg2pdf / BM_Produce/2 >= 10.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_document.h"
#include "core/jpeg.h"
#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "produce/burn_geometry.h"
#include "produce/production.h"

namespace {

namespace fs = std::filesystem;
using namespace qm;

constexpr int kPages = 200;

// 70 lines of 9 pt text on each page, margin to margin.
struct ProduceFixture : bench::TextDocumentFolder {
  ProduceFixture()
      : TextDocumentFolder("produce-bench", {kPages, 70, 760, 10.5}, [](int, int) { return bench::kProseLine; }) {}

  Job job(bool redact) const {
    Job j;
    JobDoc doc;
    doc.path = pdf.string();
    if (redact) {
      for (int p = 0; p < kPages; p += 2) {
        doc.redactions.push_back(Redaction{static_cast<std::uint16_t>(p),
                                           {Rect{0.1f, 0.2f, 0.6f, 0.05f}, Rect{0.2f, 0.6f, 0.5f, 0.1f}},
                                           "Privileged"});
      }
    }
    j.docs.push_back(doc);
    j.bates = Bates{true, "QM", 1, 6, "", "br", 10, 18, "CONFIDENTIAL"};
    j.out_dir = (root / "out").string();
    j.name_by_bates = true;
    j.dpi = 200;
    return j;
  }
};

ProduceFixture& fixture() {
  static ProduceFixture f;
  return f;
}

void BM_Produce(benchmark::State& state) {
  const Job job = fixture().job(true);
  produce::ProduceOptions options{static_cast<std::size_t>(state.range(0))};
  for (auto _ : state) {
    auto report = produce::produce_body(job, {}, options);
    if (!report.ok()) state.SkipWithError(report.error().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  state.counters["burned_pages"] = kPages / 2;
}
BENCHMARK(BM_Produce)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ProduceCopiesOnly(benchmark::State& state) {
  const Job job = fixture().job(false);
  for (auto _ : state) {
    auto report = produce::produce_body(job, {});
    if (!report.ok()) state.SkipWithError(report.error().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_ProduceCopiesOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The redacted half drawn at 200 dpi, with (1) or without (0) the JPEG encode.
void BM_BareRender(benchmark::State& state) {
  const bool encode = state.range(0) != 0;
  auto doc = pdf::open_document(fixture().pdf.string());
  for (auto _ : state) {
    for (int p = 0; p < kPages; p += 2) {
      auto page = pdf::load_page(*doc, p);
      auto image = pdf::render_page_image(*page, produce::target_pixel_width(612, 200));
      if (!image.ok()) state.SkipWithError(image.error().c_str());
      if (encode) benchmark::DoNotOptimize(encode_jpeg(*image, produce::kBurnInJpegQuality));
    }
  }
  state.SetItemsProcessed(state.iterations() * kPages / 2);
}
BENCHMARK(BM_BareRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The whole document rasterised by pdftoppm and rebuilt by img2pdf.
void BM_PdftoppmImg2pdf(benchmark::State& state) {
  const fs::path work = fixture().root / "peer";
  const std::string command = "rm -rf '" + work.string() + "' && mkdir -p '" + work.string() +
                              "' && pdftoppm -r 200 -jpeg -jpegopt quality=85 '" + fixture().pdf.string() + "' '" +
                              (work / "p").string() + "' && img2pdf '" + work.string() + "'/p-*.jpg -o '" +
                              (work / "out.pdf").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm or img2pdf failed");
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PdftoppmImg2pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

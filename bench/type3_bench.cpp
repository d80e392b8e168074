// A document set in a Type 3 bitmap font, as old TeX output through dvips is (each glyph an
// image mask, every word shown on its own), Bates-stamped with one box in the middle of its
// first page and with none, against `qpdf --overlay` of a sheet of stamps over the same file.
// Compare the real times of one iteration each: goal BM_ProduceType3/1 at most 6 x
// BM_QpdfOverlayType3. The counters give the pages produced as pictures and the sizes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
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

constexpr int kPages = 120;
constexpr int kLines = 48;
constexpr int kWordsPerLine = 11;
constexpr int kFirstCode = 33, kLastCode = 126;
// Glyph bitmaps, in bits.
constexpr int kGlyphWidth = 16, kGlyphHeight = 22;

// Objects: 1 catalog, 2 page tree, 3 resources, 4 font, 5 its encoding, then the glyph
// procedures, then each page and its content.
std::string type3_document() {
  std::mt19937 random(27);
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", "", "", ""};
  const int glyphs = kLastCode - kFirstCode + 1;
  const int first_glyph = 6;
  std::string procs, differences = "[" + std::to_string(kFirstCode), widths = "[";
  for (int g = 0; g < glyphs; ++g) {
    const std::string name = "/g" + std::to_string(g);
    procs += name + " " + std::to_string(first_glyph + g) + " 0 R ";
    differences += " " + name;
    widths += " 600";
    std::string bits;
    for (int i = 0; i < kGlyphWidth / 8 * kGlyphHeight; ++i) {
      // No byte "E", so that no "EI" stands inside the data by chance.
      char byte = static_cast<char>(random() & 0xFF);
      if (byte == 'E') byte = 'F';
      bits += byte;
    }
    objects.push_back(test::pdf_stream(
        "", "600 0 0 0 " + std::to_string(kGlyphWidth * 40) + " " + std::to_string(kGlyphHeight * 40) + " d1 q " +
                std::to_string(kGlyphWidth * 40) + " 0 0 " + std::to_string(kGlyphHeight * 40) +
                " 0 0 cm BI /IM true /W " + std::to_string(kGlyphWidth) + " /H " + std::to_string(kGlyphHeight) +
                " /BPC 1 /D [1 0] ID " + bits + " EI Q"));
  }
  objects[2] = "<< /Font << /T3a 4 0 R >> >>";
  objects[3] =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 640 880] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << " +
      procs + ">> /Encoding 5 0 R /FirstChar " + std::to_string(kFirstCode) + " /LastChar " +
      std::to_string(kLastCode) + " /Widths " + widths + "] /Resources << >> >>";
  objects[4] = "<< /Type /Encoding /Differences " + differences + "] >>";
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    std::string content = "BT /T3a 10 Tf\n";
    for (int line = 0; line < kLines; ++line) {
      content += "1 0 0 1 72 " + std::to_string(740 - line * 14) + " Tm\n";
      for (int w = 0; w < kWordsPerLine; ++w) {
        std::string word;
        const int letters = 2 + static_cast<int>(random() % 7);
        for (int k = 0; k < letters; ++k) {
          char c = static_cast<char>('a' + random() % 26);
          word += c;
        }
        content += "(" + word + ") Tj " + std::to_string(6 * letters + 4) + " 0 Td\n";
      }
    }
    content += "ET\n";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " + std::to_string(page + 1) +
                      " 0 R >>");
    objects.push_back(test::pdf_stream("", content));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " /MediaBox [0 0 612 792] >>";
  return test::assemble_pdf(objects);
}

struct Type3Fixture {
  bench::ScratchFolder folder{"type3-bench"};
  fs::path root = folder.path();
  fs::path pdf = root / "type3.pdf";
  fs::path stamps = root / "stamps.pdf";
  double source_bytes = 0;

  Type3Fixture() {
    bench::bind_engine();
    std::ofstream(pdf, std::ios::binary) << type3_document();
    source_bytes = static_cast<double>(fs::file_size(pdf));
    bench::write_stamp_sheet(pdf, stamps);
  }

  Job job(bool redact) const {
    Job j;
    JobDoc doc;
    doc.path = pdf.string();
    if (redact) doc.redactions = {Redaction{0, {Rect{0.3f, 0.4f, 0.3f, 0.1f}}, "Privileged"}};
    j.docs.push_back(doc);
    j.bates = Bates{true, "QM", 1, 6, "", "br", 10, 18, ""};
    j.out_dir = (root / "out").string();
    j.dpi = 200;
    return j;
  }
};

Type3Fixture& fixture() {
  static Type3Fixture f;
  return f;
}

void BM_ProduceType3(benchmark::State& state) {
  const Job job = fixture().job(state.range(0) != 0);
  double output_bytes = 0, pictures = 0;
  for (auto _ : state) {
    auto report = produce::produce_body(job, {});
    if (!report.ok()) {
      state.SkipWithError(report.error().c_str());
      break;
    }
    output_bytes = static_cast<double>(fs::file_size(report->files.at(0).output));
  }
  // Pages without redactions that the plan makes pictures.
  std::vector<copy::PageRedactions> pages(kPages);
  if (state.range(0) != 0) {
    pages[0].redacted = true;
    pages[0].boxes = job.docs[0].redactions[0].rects;
  }
  auto doc = pdf::open_document(fixture().pdf.string());
  if (doc.ok()) {
    auto plan = copy::plan_copies(*doc, pages);
    if (plan.ok()) {
      for (std::size_t i = 0; i < plan->reasons.size(); ++i) pictures += plan->pictured(i) ? 1 : 0;
    }
  }
  state.counters["pages"] = kPages;
  state.counters["pictured_copies"] = pictures;
  state.counters["source_bytes"] = fixture().source_bytes;
  state.counters["output_bytes"] = output_bytes;
}
BENCHMARK(BM_ProduceType3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The plan and clean copy alone, with the box on the first page.
void BM_PlanType3(benchmark::State& state) {
  auto doc = pdf::open_document(fixture().pdf.string());
  if (!doc.ok()) {
    state.SkipWithError(doc.error().c_str());
    return;
  }
  std::vector<copy::PageRedactions> pages(kPages);
  pages[0].redacted = true;
  pages[0].boxes = {Rect{0.3f, 0.4f, 0.3f, 0.1f}};
  for (auto _ : state) {
    auto plan = copy::plan_copies(*doc, pages);
    if (!plan.ok()) state.SkipWithError(plan.error().c_str());
  }
}
BENCHMARK(BM_PlanType3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_QpdfOverlayType3(benchmark::State& state) {
  const fs::path out = fixture().root / "overlaid.pdf";
  const std::string command =
      "qpdf '" + fixture().pdf.string() + "' --overlay '" + fixture().stamps.string() + "' -- '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("qpdf --overlay failed");
  }
  state.counters["output_bytes"] = fs::exists(out) ? static_cast<double>(fs::file_size(out)) : 0;
}
BENCHMARK(BM_QpdfOverlayType3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// page_image as the runner issues it against the bare engine render and JPEG encode of the
// same dense US-letter page, 16 images per iteration. The command's cost per image should
// stay within 1.3 times the bare work: compare items_per_second.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <turbojpeg.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/command.h"
#include "app/dispatcher.h"
#include "app/invoke_runner.h"
#include "app/startup.h"
#include "bench_document.h"
#include "core/json_write.h"
#include "core/panic.h"
#include "pdf/engine_document.h"
#include "pdf/page_image.h"
#include "pdf/pdfium_binding.h"

namespace {

namespace fs = std::filesystem;
using namespace qm;

// A folder for the state file, the temporary folder and one page of 70 lines of 9 pt text,
// margin to margin, made once.
struct Fixture : bench::TextDocumentFolder {
  Fixture() : TextDocumentFolder("bench", {1, 70, 760, 10.5}, [](int, int) { return bench::kProseLine; }) {
    fs::create_directories(root / "tmp");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

constexpr int kRequestsPerRun = 16;

// Answers through a promise, as the page's call would be answered.
class WaitSink : public ReplySink {
 public:
  void json(std::string) override { done_.set_value(false); }
  void bytes(Bytes data) override { done_.set_value(!data.empty()); }
  void error(std::string) override { done_.set_value(false); }
  std::future<bool> answer() { return done_.get_future(); }

 private:
  std::promise<bool> done_;
};

std::shared_ptr<App> started_app() {
  static std::shared_ptr<App> app = [] {
    fixture();
    auto made = std::make_shared<App>();
    if (!setup(*made).ok()) fatal("start-up failed");
    return made;
  }();
  return app;
}

// One request at a time through the dispatcher, as the runner hands each request line over.
void BM_PageImageCommand(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  std::shared_ptr<App> app = started_app();
  json::Value args = json::Value::object();
  args["path"] = fixture().pdf.string();
  args["page"] = 0;
  args["width"] = width;
  const auto request = [&] {
    auto sink = std::make_shared<WaitSink>();
    std::future<bool> answered = sink->answer();
    CommandMessage msg{"page_image", args, Responder(sink), app};
    dispatch_command(std::move(msg));
    return answered.get();
  };
  // The engine's first render on each thread of the blocking pool costs far more than the
  // later ones; let the pool's threads make their first renders before timing.
  for (int warm = 0; warm < 64; ++warm) request();
  for (auto _ : state) {
    for (int i = 0; i < kRequestsPerRun; ++i) {
      if (!request()) {
        state.SkipWithError("page_image failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequestsPerRun);
}

// The same requests as lines through the runner's library: one start-up per 16 requests
// (reading and durably saving the state file) is charged to them.
void BM_PageImageRunner(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  std::string path;
  json::write_string(path, fixture().pdf.string());
  std::string input;
  for (int i = 0; i < kRequestsPerRun; ++i) {
    input += R"({"cmd":"page_image","args":{"path":)" + path + R"(,"page":0,"width":)" + std::to_string(width) + "}}\n";
  }
  for (auto _ : state) {
    std::istringstream in(input);
    std::ostringstream out;
    if (run_invoke(in, out, InvokeOptions{true, std::nullopt}) != 0 || out.str().find("\"err\"") != std::string::npos) {
      state.SkipWithError("page_image failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequestsPerRun);
}

// The least work that yields the same JPEG: render into the engine's bitmap and encode its
// pixels as they lie, on a page loaded once (reopen 0) or, as the command must, on the
// document opened and the page loaded anew for every image (reopen 1).
void BM_BareRenderEncode(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  fixture();
  const pdf::Engine& eng = pdf::engine();
  auto doc = pdf::open_document(fixture().pdf.string());
  auto page = pdf::load_page(*doc, 0);
  const int height = static_cast<int>(std::lround(792.0 * width / 612.0));
  tjhandle encoder = tjInitCompress();
  const bool fresh = state.range(1) != 0;
  for (auto _ : state) {
    for (int i = 0; i < kRequestsPerRun; ++i) {
      std::optional<pdf::EngineDocument> d2;
      std::optional<pdf::EnginePage> p2;
      pdf::FPDF_PAGE handle = page->handle();
      if (fresh) {
        d2.emplace(pdf::open_document(fixture().pdf.string()).value());
        p2.emplace(pdf::load_page(*d2, 0).value());
        handle = p2->handle();
      }
      pdf::FPDF_BITMAP bitmap = eng.FPDFBitmap_CreateEx(width, height, 4, nullptr, 0);
      eng.FPDFBitmap_FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFF);
      eng.FPDF_RenderPageBitmap(bitmap, handle, 0, 0, width, height, 0, 0x11);
      unsigned char* jpeg = nullptr;
      unsigned long size = 0;
      tjCompress2(encoder, static_cast<unsigned char*>(eng.FPDFBitmap_GetBuffer(bitmap)), width,
                  eng.FPDFBitmap_GetStride(bitmap), height, TJPF_RGBX, &jpeg, &size, TJSAMP_420, pdf::kPageImageQuality,
                  0);
      benchmark::DoNotOptimize(size);
      tjFree(jpeg);
      eng.FPDFBitmap_Destroy(bitmap);
    }
  }
  tjDestroy(encoder);
  state.SetItemsProcessed(state.iterations() * kRequestsPerRun);
}

// The command's own work without the runner's threads: open, load, render, encode.
void BM_PageImageBody(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const std::string path = fixture().pdf.string();
  for (auto _ : state) {
    for (int i = 0; i < kRequestsPerRun; ++i) {
      auto jpeg = pdf::page_image_body(path, 0, width);
      if (!jpeg.ok()) {
        state.SkipWithError(jpeg.error().c_str());
        return;
      }
      benchmark::DoNotOptimize(jpeg->data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequestsPerRun);
}

BENCHMARK(BM_PageImageCommand)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageImageRunner)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageImageBody)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareRenderEncode)
    ->ArgNames({"width", "reopen"})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// The scan of a 200-page dense-text document with all nine kinds and three terms, against
// (a) plain text-and-box extraction of the same pages in the same run: the scan should keep
// at least 0.8 times its pages per second; and (b) pdftotext piped to grep -P with the same
// nine patterns, the pipeline a user would script: the scan should be faster. Compare
// items_per_second (pages).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_document.h"
#include "core/panic.h"
#include "detect/scan.h"
#include "pdf/engine_document.h"
#include "pdf/page_text_extraction.h"

namespace {

namespace fs = std::filesystem;
using namespace qm;

constexpr int kPages = 200;

const std::vector<std::string> kKinds = {"ssn", "email", "phone", "card", "account", "ein", "dob", "date", "address"};
const std::vector<std::string> kTerms = {"Casey R. Holloway", "privileged", "re:claim\\s+no\\.?\\s*\\d+"};

// The nine rule patterns joined for one grep -P run (grep takes a single -P pattern).
const char* const kGrepPattern =
    R"(\b\d{3}[- ]\d{2}[- ]\d{4}\b|(?i:\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b)|)"
    R"((?:\+?1[\s.-]?)?(?:\(\d{3}\)|\b\d{3})[\s.-]?\d{3}[\s.-]\d{4}\b|\b(?:\d[ -]?){12,18}\d\b|)"
    R"((?i:\b(?:acct|account|routing|iban)\.?\s*(?:no\.?|number|#)?\s*[:#]?\s*([A-Z0-9][A-Z0-9 -]{3,30}\d))|)"
    R"(\b\d{2}-\d{7}\b|)"
    R"((?i:\b(?:dob|d\.o\.b\.|date of birth|born)\s*[:\-]?\s*([0-9]{1,2}[/.-][0-9]{1,2}[/.-][0-9]{2,4}|[a-z]+ \d{1,2},? \d{4}))|)"
    R"(\b(?:0?[1-9]|1[0-2])[/-](?:0?[1-9]|[12]\d|3[01])[/-](?:19|20)\d{2}\b|)"
    R"(\b\d{1,6}\s+(?:[A-Z][A-Za-z]+\.?\s+){1,4}(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Court|Ct|Way|Place|Pl|Terrace|Circle|Highway|Hwy)\b\.?(?:,?\s+(?:Apt|Suite|Ste|Unit|#)\.?\s*\w+)?)";

// 66 lines of 9 pt text per page: ordinary prose with personal data every few lines.
const char16_t* const kLines[] = {
    u"The parties met on several occasions to discuss the terms of the settlement agreement in detail.",
    u"Claimant Casey R. Holloway, SSN 123-45-6789, born March 3, 1990, lives at 1428 Elmwood Avenue.",
    u"Correspondence went to casey.holloway@example.com and to the office line (555) 201-4477 each week.",
    u"Payment was made by card 4111 1111 1111 1111 from Bank account No: 004471829911 on 03/02/2026.",
    u"The employer's EIN is 12-3456789; counsel notes remain privileged and are withheld from production.",
    u"Further discussion of claim no. 4471 followed, with no agreement reached on the remaining items.",
};

struct Fixture : bench::TextDocumentFolder {
  Fixture()
      : TextDocumentFolder("bench-scan", {kPages, 66, 756, 11},
                           [](int p, int i) { return kLines[(i + p) % std::size(kLines)]; }) {}
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Scan(benchmark::State& state) {
  const std::string path = fixture().pdf.string();
  std::size_t hits = 0;
  for (auto _ : state) {
    auto result = detect::scan_body(path, kKinds, kTerms);
    if (!result.ok()) fatal("scan failed: " + result.error());
    hits = result->size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextAndBoxes(benchmark::State& state) {
  const std::string path = fixture().pdf.string();
  for (auto _ : state) {
    auto document = pdf::open_document(path);
    if (!document.ok()) fatal("open failed: " + document.error());
    for (int i = 0; i < kPages; ++i) {
      auto page = pdf::load_page(*document, i);
      if (!page.ok()) fatal("load failed: " + page.error());
      auto text = pdf::page_text_and_boxes(*page);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_TextAndBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftotextGrep(benchmark::State& state) {
  std::string quoted_pattern = "'";
  for (const char* c = kGrepPattern; *c; ++c) {
    if (*c == '\'')
      quoted_pattern += "'\\''";
    else
      quoted_pattern += *c;
  }
  quoted_pattern += "'";
  const std::string command =
      "pdftotext -q '" + fixture().pdf.string() + "' - | grep -P -o " + quoted_pattern + " | wc -l";
  long lines = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) fatal("cannot run pdftotext | grep");
    if (std::fscanf(pipe, "%ld", &lines) != 1) lines = -1;
    if (::pclose(pipe) != 0) fatal("pdftotext | grep failed");
  }
  state.counters["matches"] = static_cast<double>(lines);
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PdftotextGrep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

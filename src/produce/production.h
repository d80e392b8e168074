#pragma once
// The production run: from a Job to a folder of produced PDFs, two CSV logs and a Report.

#include <cstdint>
#include <functional>
#include <string>

#include "core/result.h"
#include "produce/job.h"
#include "state/state.h"

namespace qm::produce {

// The payload of "produce-progress" after each produced page.
struct ProduceProgress {
  std::uint64_t file = 0;   // 0-based index of the document being produced
  std::uint64_t files = 0;  // documents in the job
  std::uint32_t page = 0;   // pages finished over the whole production, this one included
  std::uint32_t pages = 0;  // pages of all documents, as counted before the first was produced

  std::string to_json() const;
};

using ProgressSink = std::function<void(const ProduceProgress&)>;

struct ProduceOptions {
  // Burned pictures drawn ahead of the page being produced (0: strictly one page at a time).
  std::size_t pictures_ahead = 2;
};

// Runs the whole production on the calling thread. `job.out_dir` must not be blank. Every
// failure ends the run with the user's error text; what was written before stays on disk.
Result<Report> produce_body(const Job& job, const ProgressSink& progress, const ProduceOptions& options = {});

}  // namespace qm::produce

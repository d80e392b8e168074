#pragma once
// Burned page pictures made ahead of the page that needs them. Rendering takes the engine's
// lock and must happen one page at a time; JPEG encoding does not, so while one picture is
// being encoded on a worker thread the production thread already draws the next. Pictures
// are handed out strictly in page order, and the produced document is assembled in that
// order whatever the look-ahead, so the produced bytes are the same.

#include <cstddef>
#include <deque>
#include <future>
#include <vector>

#include "core/result.h"
#include "pdf/engine_document.h"
#include "produce/burn_in.h"
#include "produce/job.h"

namespace qm::produce {

struct RedactedPage {
  int index = 0;
  std::vector<const Redaction*> redactions;
};

class PicturePipeline {
 public:
  // `pages` in ascending page order; `ahead` is how many pictures may be in the making beyond
  // the one asked for (0: each picture is made when it is asked for, on the calling thread).
  PicturePipeline(pdf::EngineDocument& source, std::vector<RedactedPage> pages, float resolution, std::size_t ahead);
  PicturePipeline(const PicturePipeline&) = delete;
  PicturePipeline& operator=(const PicturePipeline&) = delete;
  ~PicturePipeline();

  // The picture of the next redacted page, which must be page `index`. A failure of its
  // drawing or encoding is given here, when the production reaches that page.
  Result<BurnedPicture> next(int index);

  // Redactions of the next redacted page when it is page `index`; null otherwise.
  const RedactedPage* page_at(int index) const;

 private:
  struct Pending {
    int index;
    std::size_t pixels;
    std::future<Result<BurnedPicture>> picture;
  };
  void start_next();

  pdf::EngineDocument& source_;
  std::vector<RedactedPage> pages_;
  float resolution_;
  std::size_t ahead_;
  std::size_t started_ = 0;   // pages_[0, started_) have been drawn or are being encoded
  std::size_t consumed_ = 0;  // pages_[0, consumed_) have been handed out
  std::size_t pending_pixels_ = 0;
  std::deque<Pending> pending_;
};

}  // namespace qm::produce

#include "produce/picture_pipeline.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "core/panic.h"
#include "core/thread_pool.h"

namespace qm::produce {

namespace {

// Encoding jobs never wait on anything, so one small pool serves every production at once
// without the risk of a production waiting on a thread that waits on it.
ThreadPool& encoder_pool() {
  static ThreadPool pool(std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4));
  return pool;
}

// Pixels drawn ahead are held in memory at 3 bytes each until encoded: bound what waits.
constexpr std::size_t kAheadPixelLimit = 24'000'000;

template <class T>
std::future<T> ready(T value) {
  std::promise<T> promise;
  promise.set_value(std::move(value));
  return promise.get_future();
}

}  // namespace

PicturePipeline::PicturePipeline(pdf::EngineDocument& source, std::vector<RedactedPage> pages, float resolution,
                                 std::size_t ahead)
    : source_(source), pages_(std::move(pages)), resolution_(resolution), ahead_(ahead) {}

PicturePipeline::~PicturePipeline() {
  // Encoding jobs own their data; waiting keeps their memory from outliving the production.
  for (Pending& p : pending_) {
    if (p.picture.valid()) p.picture.wait();
  }
}

const RedactedPage* PicturePipeline::page_at(int index) const {
  if (consumed_ < pages_.size() && pages_[consumed_].index == index) return &pages_[consumed_];
  return nullptr;
}

void PicturePipeline::start_next() {
  const RedactedPage& page = pages_[started_++];
  Result<DrawnPage> drawn = draw_redacted_page(source_, page.index, page.redactions, resolution_);
  if (!drawn.ok()) {
    pending_.push_back({page.index, 0, ready<Result<BurnedPicture>>(std::move(drawn).take_error())});
    return;
  }
  const std::size_t pixels =
      static_cast<std::size_t>(drawn->image.width) * static_cast<std::size_t>(drawn->image.height);
  if (ahead_ == 0) {
    pending_.push_back({page.index, 0, ready(encode_picture(*drawn))});
    return;
  }
  auto job = std::make_shared<std::packaged_task<Result<BurnedPicture>()>>(
      [drawn = std::make_shared<DrawnPage>(std::move(drawn).value())]() mutable {
        Result<BurnedPicture> picture = encode_picture(*drawn);
        drawn.reset();  // the raster goes as soon as its JPEG exists
        return picture;
      });
  pending_.push_back({page.index, pixels, job->get_future()});
  pending_pixels_ += pixels;
  encoder_pool().post([job] { (*job)(); });
}

Result<BurnedPicture> PicturePipeline::next(int index) {
  if (consumed_ >= pages_.size() || pages_[consumed_].index != index) {
    throw Panic("burned pictures asked for out of page order");
  }
  if (pending_.empty()) start_next();
  // Draw ahead while the encoder works on what is already drawn.
  while (started_ < pages_.size() && pending_.size() <= ahead_ && pending_pixels_ < kAheadPixelLimit) {
    start_next();
  }
  Pending front = std::move(pending_.front());
  pending_.pop_front();
  ++consumed_;
  pending_pixels_ -= front.pixels;
  return front.picture.get();
}

}  // namespace qm::produce

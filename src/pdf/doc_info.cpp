#include "pdf/doc_info.h"

#include <sys/stat.h>

#include "core/json_write.h"
#include "core/path_text.h"
#include "pdf/engine_document.h"
#include "pdf/text_page.h"

namespace qm::pdf {

namespace {

// The size of the file at `path`, links followed; 0 when it cannot be read.
std::uint64_t file_size(const std::string& path) {
  struct stat st {};
  if (holds_nul(path) || ::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

std::string DocInfo::serialize() const {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("path").string(path);
  w.key("name").string(name);
  w.key("bytes").u64(bytes);
  w.key("pages").begin_array();
  for (const PageSize& p : pages) w.begin_object().key("w").f32(p.w).key("h").f32(p.h).end_object();
  w.end_array();
  w.key("scanned").boolean(scanned);
  w.end_object();
  return out;
}

Result<DocInfo> doc_info_body(const std::string& path) {
  QM_TRY(document, open_document(path));
  DocInfo info;
  int found = 0;
  for (int index = 0;; ++index) {
    auto page = load_page(document, index);
    if (!page.ok()) break;  // the page count, or a page the engine cannot load
    info.pages.push_back(PageSize{page->width(), page->height()});
    // Once one page has characters the document is not scanned; later pages only give sizes.
    if (found == 0) {
      if (auto text = EngineTextPage::load(*page)) found = text->count_chars();
    }
  }
  info.path = path;
  info.name = file_name_text(path);
  info.bytes = file_size(path);
  info.scanned = found == 0 && !info.pages.empty();
  return info;
}

}  // namespace qm::pdf

#pragma once
// What the benchmarks work on: a scratch folder of their own and generated dense-text PDFs.

#include <filesystem>
#include <functional>
#include <string>

namespace qm::bench {

// A fresh folder "/tmp/qm-<name>-XXXXXX", removed with all it holds when destroyed. Ends the
// process when it cannot be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Binds the PDF engine from its usual places; ends the process when it cannot.
void bind_engine();

// The process's peak resident memory starts again from what it holds now (Linux keeps one
// high-water mark per process, reset through /proc/self/clear_refs).
void reset_peak_memory();
// The peak resident memory since the last reset, in MiB; 0 when the system does not say.
double peak_memory_mib();

// One line of ordinary prose, as wide as a letter page between one-inch margins at 9 pt.
inline constexpr const char16_t* kProseLine =
    u"Lorem ipsum dolor sit amet, consectetur adipiscing elit 0123456789, sed do eiusmod tempor incididunt ut";

// US-letter pages of 9 pt Helvetica lines starting 36 pt from the left edge.
struct TextPages {
  int pages = 1;
  int lines = 70;         // on each page
  double top = 760;       // baseline of the first line, in points above the bottom edge
  double leading = 10.5;  // points from one baseline to the next
};

// The text of a line (page and line counted from 0), NUL-terminated.
using LineText = std::function<const char16_t*(int page, int line)>;

// Writes the document to `file`; ends the process when it cannot.
void write_text_document(const std::filesystem::path& file, const TextPages& layout, const LineText& text);

// A scratch folder with the engine bound and one generated text document in it, the common
// ground of the benchmarks that work on dense pages.
struct TextDocumentFolder {
  TextDocumentFolder(const std::string& name, const TextPages& layout, const LineText& text);

  ScratchFolder folder;
  std::filesystem::path root = folder.path();
  std::filesystem::path pdf = root / "document.pdf";
};

// What a scripting user overlays with `qpdf --overlay` to Bates-stamp `book`: one page of the
// book's size per page, with its label QM000001, ... in Helvetica 10 in the bottom-right
// corner. Ends the process when the book cannot be read.
void write_stamp_sheet(const std::filesystem::path& book, const std::filesystem::path& sheet);

}  // namespace qm::bench
